// Whole runs with #PIOSIM: the report section with its timing, the four files and the
// window's picture, and nothing of it in the other modes or without the line.
#include <gtest/gtest.h>

#include <string>

#include "core/text.h"
#include "run_harness.h"

namespace corvane {
namespace {

// Two cycles high, two low, after one to enable the output.
const std::string squareWave =
    "#PIOSTART\r\n"
    ".program sq\r\n"
    ".set_count 1\r\n"
    "  set pindirs, 1\r\n"
    ".wrap_target\r\n"
    "  set pins, 1 [1]\r\n"
    "  set pins, 0 [1]\r\n"
    ".wrap\r\n"
    "#PIOEND\r\n";

// The helpers read what the fixture's own run left behind, so they are called after runWith. Tests
// that need several independent runs create a RunHarness for each, so that files of one run cannot
// satisfy or spoil the checks of another.
class Simulation : public ::testing::Test, public RunHarness {
protected:
    std::string dataFile(const std::string& name) { return files().files["/host/DATA/" + name]; }
    bool hasDataFile(const std::string& name) { return files().files.count("/host/DATA/" + name) > 0; }
    // The check report from its simulation heading on.
    std::string simulationSection() {
        // An empty result means the report has no simulation heading. Otherwise the search goes
        // back from the heading's words to the line break before them and skips its two
        // characters, so the section starts with the quote and dashes of the heading line.
        const std::string report = dataFile("PasmErrors.txt");
        const std::size_t start = report.find(" PIO Simulation ");
        return start == std::string::npos ? std::string() : report.substr(report.rfind("\r\n", start) + 2);
    }
    // Null when no check window was opened, so callers assert before using it. The pointer leads
    // into the recorded windows and is best fetched after the run.
    const ReportWindow* checkWindow() {
        for (const ReportWindow& window : recording.ui.windows)
            if (window.kind == WindowKind::PioCheck) return &window;
        return nullptr;
    }
};

const char* const simFiles[] = {"Corvane-sim.json", "Corvane-sim.svg", "Corvane-sim.vcd", "Corvane-sim-state.vcd"};

TEST_F(Simulation, CheckReportGetsTheWaveformAndTheDataFolderItsFiles) {
    EXPECT_EQ(runWith("#PIOSIM 10\r\n" + squareWave, "PIOCHECK"), 0);
    EXPECT_EQ(simulationSection(),
              "'-------------------------------- PIO Simulation --------------------------------\r\n"
              "Cycles of the state machine clock; `\u203E` high, `_` low, `.` not driven; PC in hexadecimal.\r\n"
              "\r\n"
              "PIO 0 state machine 0: 10 cycles\r\n"
              "cycle     0               8\r\n"
              "PC        00010102020101020201\r\n"
              "GPIO0     __\u203E\u203E\u203E\u203E____\u203E\u203E\u203E\u203E____\u203E\u203E\r\n"
              "stalled\r\n"
              "\r\n"
              "GP0: 5 edges, high 2 cycles, low 2 cycles, period 4 cycles, duty 50%\r\n"
              "Wraps: 2, one every 4 cycles\r\n"
              "Stalled: 0 of 10 cycles (0%)\r\n"
              "RX FIFO: no word read\r\n"
              "Final: PC &H02  X &H00000000  Y &H00000000  ISR &H00000000 (0 bits in)  OSR &H00000000 (32 bits out)\r\n"
              "\r\n");
    EXPECT_EQ(dataFile("Corvane-sim.json"),
              "{\"cycles\": 10, \"machines\": [\n"
              "{\"pio\": 0, \"sm\": 0, \"frequency\": 0, \"pc\": [0,1,1,2,2,1,1,2,2,1], \"state\": \"eedededede\", "
              "\"tx_level\": [0,0,0,0,0,0,0,0,0,0], \"rx_level\": [0,0,0,0,0,0,0,0,0,0], "
              "\"waves\": {\"GPIO0\": \"0110011001\"}, \"rx\": [], \"final\": {\"pc\": 2, \"x\": 0, \"y\": 0, "
              "\"isr\": 0, \"isr_count\": 0, \"osr\": 0, \"osr_count\": 32}, \"timing\": {\"stalled\": 0, \"wraps\": 2, "
              "\"wrap_cycles\": [4, 4], \"gpios\": {\"GPIO0\": {\"edges\": 5, \"high\": [2, 2], \"low\": [2, 2], "
              "\"period\": 4, \"period_high\": 2}}}}\n"
              "]}\n");
    EXPECT_EQ(dataFile("Corvane-sim.svg").rfind("<?xml", 0), 0u);
    EXPECT_NE(dataFile("Corvane-sim.svg").find(">Wraps: 2, one every 4 cycles</text>"), std::string::npos);
    for (const char* dump : {"Corvane-sim.vcd", "Corvane-sim-state.vcd"})
        EXPECT_NE(dataFile(dump).find("\n$var wire 1 ! GP0 $end\n"), std::string::npos) << dump;

    const ReportWindow* window = checkWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->picture.has_value());
    const TextView& report = window->views.back();
    EXPECT_EQ(window->picture->x, report.x);
    EXPECT_GT(window->picture->y, report.y + report.height);
    EXPECT_FALSE(window->picture->drawing.lines.empty());
}

TEST_F(Simulation, NothingChangesWithoutTheLineOrOutsidePioCheck) {
    const std::string withStimuli = squareWave.substr(0, squareWave.find(".wrap_target")) + ".sim_in 3 1\r\n.sim_tx 1 2\r\n" +
                                    squareWave.substr(squareWave.find(".wrap_target"));
    RunHarness without;
    EXPECT_EQ(without.runWith(withStimuli, "PIOCHECK"), 0);
    for (const char* name : simFiles) EXPECT_EQ(without.files().files.count("/host/DATA/" + std::string(name)), 0u);
    EXPECT_EQ(without.files().files["/host/DATA/PasmErrors.txt"].find("Simulation"), std::string::npos);
    for (const ReportWindow& window : without.recording.ui.windows) EXPECT_FALSE(window.picture.has_value());

    for (const char* mode : {"Halyard", "Tiller"}) {
        RunHarness other;
        EXPECT_EQ(other.runWith("'target x\r\n#PIOSIM\r\n" + withStimuli, mode), 0) << mode;
        for (const char* name : simFiles)
            EXPECT_EQ(other.files().files.count("/host/DATA/" + std::string(name)), 0u) << mode << " " << name;
        EXPECT_EQ(other.output().find("PIOSIM"), std::string::npos) << mode;
    }
}

TEST_F(Simulation, BadCyclesAreOnePioErrorOnTheirLine) {
    // 0 and 100001 lie just outside the accepted range of 1 to 100000; `12x` shows that a leading
    // number is not enough. The mode is Halyard, so the value is checked even where nothing is
    // simulated.
    for (const char* value : {"0", "100001", "abc", "12x", "-5"}) {
        RunHarness run;
        EXPECT_EQ(run.runWith("'a\r\n#PIOSIM " + std::string(value) + "\r\n" + squareWave, "Halyard"), 2) << value;
        const std::string report = run.files().files["/host/DATA/PasmErrors.txt"];
        const std::string message = "#PIOSIM Invalid Value " + std::string(value);
        // Needed before the comparison below: with no message at all, find and rfind would both
        // return npos and agree.
        EXPECT_NE(report.find(message), std::string::npos) << value;
        EXPECT_EQ(report.find(message), report.rfind(message)) << value;  // once, though the source is read twice
    }
    EXPECT_EQ(runWith("#PIOSIM 100000\r\n#PIOSIM 1\r\n" + squareWave, "PIOCHECK"), 0);
    // The comma matters, since without it the text would also match a count of 100000.
    EXPECT_NE(dataFile("Corvane-sim.json").find("\"cycles\": 1,"), std::string::npos);  // the last line holds
}

TEST_F(Simulation, MachinesOfABlockWithErrorsAreNamedNotSimulated) {
    // The value 99 does not fit the five-bit operand of a PIO `set`, so this block fails while the
    // square wave block stays valid.
    const std::string broken = "#PIOSTART\r\n.program bad\r\n.sm 1\r\n  set pins, 99\r\n#PIOEND\r\n";
    EXPECT_EQ(runWith("#PIOSIM 4\r\n" + squareWave + broken, "PIOCHECK"), 2);
    const std::string section = simulationSection();
    EXPECT_NE(section.find("PIO 0 state machine 1: not simulated, its PIO block has errors\r\n"), std::string::npos);
    EXPECT_NE(section.find("PIO 0 state machine 0: 4 cycles\r\n"), std::string::npos);
    // The failed machine is named in the report but gets no entry in the JSON file.
    EXPECT_EQ(dataFile("Corvane-sim.json").find("\"sm\": 1"), std::string::npos);
}

// Errors that the end of the second reading finds are errors of the block that loaded
// the machine: it is not simulated either.
TEST_F(Simulation, ABlockWithAnErrorFoundAfterTheReadingsIsNotSimulated) {
    const std::string sources[] = {
        // a label left out of the second reading
        "#PIOSIM 4\r\n#PIOSTART\r\n  jmp loop\r\n#IFNDEF X\r\nloop:\r\n  nop\r\n#ENDIF\r\n#PIOEND\r\n#DEFINE X\r\n",
        // a define left out of the second reading
        "#PIOSIM 4\r\n#PIOSTART\r\n#IFNDEF X\r\n.define N 5\r\n#ENDIF\r\n  set x, N\r\n#PIOEND\r\n#DEFINE X\r\n",
    };
    for (const std::string& source : sources) {
        RunHarness run;
        EXPECT_EQ(run.runWith(source, "PIOCHECK"), 2) << source;
        const std::string report = run.files().files["/host/DATA/PasmErrors.txt"];
        EXPECT_NE(report.find("PIO 0 state machine 0: not simulated, its PIO block has errors\r\n"), std::string::npos)
            << report;
        EXPECT_EQ(run.files().files["/host/DATA/Corvane-sim.json"], "{\"cycles\": 4, \"machines\": [\n]}\n");
    }
}

// Timing worked out by hand, at the machine's .frequency where it has one.
TEST_F(Simulation, TimingOfASquareWaveAUartFrameAndAStallOnAnEmptyFifo) {
    struct Case {
        const char* what;
        std::string source;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        // Enabled low in c0, then 3 cycles high and 5 low from c1: rises at 1 9 17 25 33,
        // falls at 4 12 20 28 36; the wrap at the end of each low.
        {"square wave", "#PIOSIM 40\r\n#PIOSTART\r\n.program sq\r\n.frequency 1000000\r\n.set_count 1\r\n"
                        "  set pindirs, 1\r\n.wrap_target\r\n  set pins, 1 [2]\r\n  set pins, 0 [4]\r\n.wrap\r\n#PIOEND\r\n",
         {"GP0: 10 edges, high 3 us, low 5 us, period 8 us (125 kHz), duty 37.5% (cycles: high 3, low 5, period 8)",
          "Wraps: 5, one every 8 cycles (8 us)", "Stalled: 0 of 40 cycles (0%)"}},
        // 0x4B at 115,200 baud, eight cycles a bit: idle high c0-8, start bit c9-16, then
        // 1 1 0 1 0 0 1 0 from c17, the stop bit from c81 while the next pull stalls.
        {"UART frame", "#PIOSIM 96\r\n#PIOSTART\r\n.program uart\r\n.frequency 921600\r\n.side_set 1 opt\r\n"
                       ".set_count 1\r\n.out_count 1\r\n.sim_tx 0x4B\r\n  set pindirs, 1  side 1\r\n.wrap_target\r\n"
                       "  pull  side 1 [7]\r\n  set x, 7  side 0 [7]\r\nbit:\r\n  out pins, 1\r\n  jmp x-- bit [6]\r\n"
                       ".wrap\r\n#PIOEND\r\n",
         {"GP0: 8 edges, high 8.68 us to 17.4 us, low 8.68 us to 17.4 us (cycles: high 8 to 16, low 8 to 16)",
          "Wraps: 1", "Stalled: 15 of 96 cycles (15.6%)"}},
        // Three words, each pulled, then two cycles high and one low; the fourth pull
        // finds the FIFO empty from c13 on.
        {"stall", "#PIOSIM 20\r\n#PIOSTART\r\n.program feed\r\n.set_count 1\r\n.sim_tx 1 2 3\r\n  set pindirs, 1\r\n"
                  ".wrap_target\r\n  pull\r\n  set pins, 1 [1]\r\n  set pins, 0\r\n.wrap\r\n#PIOEND\r\n",
         {"GP0: 6 edges, high 2 cycles, low 2 cycles, period 4 cycles, duty 50%", "Wraps: 3, one every 4 cycles",
          "Stalled: 7 of 20 cycles (35%)"}},
    };
    for (const Case& c : cases) {
        RunHarness run;
        EXPECT_EQ(run.runWith(c.source, "PIOCHECK"), 0) << c.what;
        const std::string report = run.files().files["/host/DATA/PasmErrors.txt"];
        std::string lines;
        for (const std::string& line : c.lines) lines += line + "\r\n";
        EXPECT_NE(report.find("\r\n\r\n" + lines + "RX FIFO: no word read\r\n"), std::string::npos) << c.what << "\n" << report;
    }
}

// The RP2350's third block is named as the others are in the report, the trace and the
// picture, and a word that MOV rxfifo[] puts is listed with its entry.
TEST_F(Simulation, Rp2350BlockTwoAndTheWordsPutInEntriesAreReported) {
    const std::string source =
        "#PASMCFG rp2350\r\n#PIOSIM 4\r\n#PIOSTART\r\n.pio 2\r\n.sm 1\r\n.program top\r\n.fifo txput\r\n"
        "  set x, 5\r\n  in x, 32\r\n  mov rxfifo[2], isr\r\ndone:\r\n  jmp done\r\n#PIOEND\r\n";
    EXPECT_EQ(runWith(source, "PIOCHECK"), 0);
    const std::string section = simulationSection();
    EXPECT_NE(section.find("\r\nPIO 2 state machine 1: 4 cycles\r\n"), std::string::npos) << section;
    EXPECT_NE(section.find("\r\nRX FIFO entry 2: &H00000005 put in cycle 2\r\nFinal: "), std::string::npos) << section;
    const std::string json = dataFile("Corvane-sim.json");
    EXPECT_NE(json.find("{\"pio\": 2, \"sm\": 1, "), std::string::npos) << json;
    EXPECT_NE(json.find("\"rx\": [{\"cycle\": 2, \"entry\": 2, \"value\": 5}]"), std::string::npos) << json;
    EXPECT_NE(dataFile("Corvane-sim.svg").find("data-name=\"PIO 2 SM 1 PC\""), std::string::npos);
}

TEST_F(Simulation, NoProgramGivesANoteAndEmptyMachines) {
    EXPECT_EQ(runWith("#PIOSIM\r\nPRINT 1\r\n", "PIOCHECK"), 0);
    EXPECT_NE(simulationSection().find("No state machine got a program to simulate."), std::string::npos);
    // A #PIOSIM line without a number means 100 cycles. The JSON file is written even with no
    // machine, and its list stays well formed.
    EXPECT_EQ(dataFile("Corvane-sim.json"), "{\"cycles\": 100, \"machines\": [\n]}\n");
}

TEST_F(Simulation, AFileTheRunReadsIsNotOverwritten) {
    // The source sits at the very path the JSON output would take, so writing the result would
    // destroy the program being read. The run must end with status 1 and leave the text unchanged.
    files().addFile("/host/DATA/Corvane-sim.json", "#PIOSIM\r\n" + squareWave);
    EXPECT_EQ(runOnce(recording.platform, {"/host/DATA/Corvane-sim.json", "/host/", "PIOCHECK"}), 1);
    EXPECT_EQ(files().files["/host/DATA/Corvane-sim.json"], "#PIOSIM\r\n" + squareWave);
}

}  // namespace
}  // namespace corvane
