// End-to-end tests of PIO blocks: the real binary on real sources, comparing whole
// output files, line maps, error files, the check report and the exit status.
#include <gtest/gtest.h>

#include <sstream>

#include "sandbox.h"

namespace {

using namespace corvane::e2e;

const fs::path sourceDir = CORVANE_SOURCE_DIR;

class PioE2e : public ::testing::Test {
protected:
    Sandbox box;

    std::string report() { return readBytes(box.host / "DATA" / "PasmErrors.txt"); }
};

// The generated commands of an output, one a line, without their listing comments.
std::string pioCommands(const std::string& output) {
    std::string commands, line;
    std::istringstream lines(output);
    while (std::getline(lines, line))
        if (line.rfind("PIO ", 0) == 0) commands += line.substr(0, line.find_first_of("\r'")) + "\n";
    return commands;
}

std::string golden(const std::string& name) { return readBytes(sourceDir / "tests/e2e/golden" / name); }

// The bundled example: two programs on one PIO block, with wrap, side-set, an origin
// and labels; its outputs were checked word by word and field by field.
TEST_F(PioE2e, ExampleInEveryMode) {
    writeBytes(box.src / "pio_blink.bas", readBytes(sourceDir / "examples/pio_blink.bas"));
    RunResult halyard = box.run("pio_blink.bas", "Halyard");
    EXPECT_EQ(halyard.status, 0) << halyard.err;
    EXPECT_EQ(readBytes(box.src / "pio_blink_x.bas"), golden("pio_blink_halyard_x.bas"));

    RunResult tiller = box.run("pio_blink.bas", "Tiller");
    EXPECT_EQ(tiller.status, 0) << tiller.err;
    EXPECT_EQ(readBytes(box.src / "pio_blink_x.bas"), golden("pio_blink_tiller_x.bas"));
    std::vector<int> lines{1, 1, 19};                      // 'target, then the first #PIOEND
    for (int i = 0; i < 9; ++i) lines.push_back(19);       // its kept lines and commands
    lines.push_back(36);                                   // the second #PIOEND
    for (int i = 0; i < 10; ++i) lines.push_back(36);
    for (int line = 38; line <= 41; ++line) lines.push_back(line);
    EXPECT_EQ(readBytes(box.host / "DATA" / "lineno.txt"), entries(lines));

    RunResult check = box.run("pio_blink.bas", "PIOCHECK");
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_EQ(readBytes(box.src / "pio_blink_x.bas"), golden("pio_blink_halyard_x.bas"));
    EXPECT_EQ(check.out, golden("pio_blink_piocheck_stdout.txt"));
}

// The simulation example: its serial byte was checked cycle by cycle.
TEST_F(PioE2e, SimulationExampleWritesItsReportTraceAndPicture) {
    writeBytes(box.src / "pio_uart_sim.bas", readBytes(sourceDir / "examples/pio_uart_sim.bas"));
    RunResult check = box.run("pio_uart_sim.bas", "PIOCHECK");
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_EQ(readBytes(box.host / "DATA" / "PasmErrors.txt"), golden("pio_uart_sim_report.txt"));
    EXPECT_EQ(readBytes(box.host / "DATA" / "Corvane-sim.json"), golden("pio_uart_sim.json"));
    EXPECT_EQ(readBytes(box.host / "DATA" / "Corvane-sim.svg"), golden("pio_uart_sim.svg"));
}

// The RP2350 example: PIO 0 raises a flag of PIO 1 (irq next) and waits for the answer
// (irq prev), PIO 1 plays the four patterns of its RX FIFO's entries.
TEST_F(PioE2e, Rp2350ExampleAssemblesAndSimulatesItsTwoBlocks) {
    writeBytes(box.src / "pio_rp2350.bas", readBytes(sourceDir / "examples/pio_rp2350.bas"));
    RunResult check = box.run("pio_rp2350.bas", "PIOCHECK");
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_EQ(readBytes(box.host / "DATA" / "PasmErrors.txt"), golden("pio_rp2350_report.txt"));
}

TEST_F(PioE2e, OneBlockInTillerMode) {
    RunResult result = box.runSource("'target COM3\n#PIOSTART\n.program t\nset pins 1\n#PIOEND\nx = 1\n", "Tiller");
    EXPECT_EQ(result.status, 0) << result.err;
    std::string setpins;
    for (int pin = 0; pin < 5; ++pin) setpins += "SETPIN GP" + std::to_string(pin) + ",PIO0\r\n";
    EXPECT_EQ(box.output(), "'target COM3\r\n'---Start of Generated Code and Commands---\r\n"
                        "PIO PROGRAM LINE 0,&h00,&hE001  'SET PINS &b00001(GP4-GP0)" + std::string(23, ' ') + "\r\n" +
                            setpins + "PIO INIT MACHINE 0,0,0,&H14000000,&H1F000,&HC0000,&H0\r\nPIO START 0,0\r\nx = 1\r\n");
    EXPECT_EQ(readBytes(box.host / "DATA" / "lineno.txt"), entries({1, 1, 5, 5, 5, 5, 5, 5, 5, 5, 5, 6}));
    EXPECT_EQ(report(), "\r\n'--------------------------------Start of PIO Source Code "
                        "---------------------------------------------\r\n");
}

TEST_F(PioE2e, BlockInAnInactiveSectionIsNotAssembled) {
    RunResult result = box.runSource("'target COM3\n#IFDEF NOPE\n#PIOSTART\n.program hidden\nnop\n#PIOEND\n#ENDIF\nx = 1\n",
                                 "Halyard");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(box.output(), "'target COM3\r\n\r\n\r\nx = 1\r\n");
    EXPECT_EQ(report(), "");
}

// Labels belong to their machine: a second machine cannot jump to the first one's
// label. Errors are counted, reported, and make the exit status 2.
TEST_F(PioE2e, ErrorsAreReportedAndCounted) {
    RunResult result = box.runSource("'target COM3\n#PIOSTART\n.pio 0\n.sm 0\nloop:\n    nop\n    jmp loop\n#PIOEND\n"
                                 "#PIOSTART\n.pio 0\n.sm 1\n    jmp loop ' other machine\n    wait 2 gpio 1\n#PIOEND\n",
                                 "Halyard");
    EXPECT_EQ(result.status, 2);
    const std::string marker = "       ^^^^^^^^^^^^^^ ERROR THIS LINE ^^^^^^^^^^^^^^^^^^^^^^^^^^\r\n";
    const std::string rule = "       " + std::string(59, '-') + "\r\n";
    EXPECT_EQ(report(), marker + "       label not resolved loop\r\n        Check labels match in source\r\n" + rule +
                            "    wait 2 gpio 1\r\n" + marker + "       !!! SYNTAX Error!!\r\n"
                            "       polarity 0 or 1 expected 2\r\n        Allowed syntax are: \r\n"
                            "           WAIT <polarity> GPIO <gpio_num> \r\n           WAIT <polarity> PIN <pin_num>\r\n"
                            "           WAIT <polarity> IRQ <irq_num> (rel)\r\n"
                            "           ()brackets indicates parameter is optional\r\n           polarity is 0 or 1\r\n"
                            "           gpio_num is actual GPIO pin number 1-32\r\n"
                            "           pin_num indexes a pin in the state machine s PINCTRL register\r\n"
                            "           irq_num is irq number to wait on 0-7\r\n"
                            "           irq_num rel will accept irq 0-7 \r\n" + rule);
    // .pio starts the address count again: the second program overlays the first.
    EXPECT_NE(box.output().find("PIO PROGRAM LINE 0,&h01,&h0000  'JMP loop "), std::string::npos);
    EXPECT_NE(box.output().find("PIO PROGRAM LINE 0,&h00,&h0000  'JMP 0 "), std::string::npos);  // unresolved
    EXPECT_EQ(box.output().find("'WAIT"), std::string::npos);                                      // rejected
    EXPECT_EQ(result.out.substr(0, result.out.find('\n')),
              std::string(22, ' ') + "!!!!!!!  2 error(s) to be resolved  !!!!!!");
}

TEST_F(PioE2e, PioCheckWithErrorsShowsTheRedBannerAndTheReport) {
    RunResult result = box.runSource("#PIOSTART\n.program p\n    nopp\n#PIOEND\n", "PIOCHECK");
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out.substr(0, result.out.find("\n\n")),
              "PIO Check Output - (V5.12 - 19 Jan 2023)    *** Select And CTRL+C To copy To clipboard ***\n" +
                  std::string(22, ' ') + "!!!!!!!  1 error(s) to be resolved  !!!!!!");
    EXPECT_NE(result.out.find("    nopp\n       ^^^^^^^^^^^^^^ ERROR THIS LINE"), std::string::npos);
    EXPECT_NE(result.out.find("       unknown instruction or directive (nopp)\n"), std::string::npos);
}

// On the console every PIO error also goes to standard error as FILE:LINE: error: MESSAGE,
// on the line it concerns: the line in error, the #PIOSTART of a block left open, the
// line where the first reading met a label the second did not. The report itself, the
// error file and the exit status stay as they were.
TEST_F(PioE2e, ErrorsGoToStandardErrorAsEditorsReadThem) {
    const std::string source = lf({
        "'target COM3",         // 1
        "#PIOSTART",            // 2
        ".program a",           // 3
        "set pins, 40",         // 4
        "jmp nowhere",          // 5
        "#IFNDEF LATER",        // 6
        "gone:",                // 7  only in the first reading
        "#ENDIF",               // 8
        "wait 2 gpio 3",        // 9
        ".set_count 9",         // 10
        "mov x, ~q",            // 11
        "#PIOEND",              // 12
        "#PIOEND",              // 13
        "#DEFINE LATER",        // 14
        "#PIOSTART",            // 15
        "irq 9",                // 16
    });
    const std::string file = (box.src / "prog.bas").string();
    const std::string lines = diagnostic(file, 4, "set value out of range 0-31 (40)") +
                              diagnostic(file, 5, "label not resolved nowhere") +
                              diagnostic(file, 9, "WAIT syntax error: polarity 0 or 1 expected 2") +
                              diagnostic(file, 10, ".set_count Invalid Value 9 Allowed value: 0-5") +
                              diagnostic(file, 11, "MOV syntax error: Invalid source q") +
                              diagnostic(file, 13, "#PIOEND without #PIOSTART (line 13)") +
                              diagnostic(file, 16, "IRQ syntax error: Invalid interupt, valid interrupts values are "
                                                   "(0-7). 9") +
                              diagnostic(file, 15, "#PIOSTART without #PIOEND (a)") +
                              diagnostic(file, 7, "label moved between the readings: at &h02 in the first, not "
                                                  "there in the second (gone)");
    for (const char* mode : {"PIOCHECK", "Halyard", "Tiller"}) {
        RunResult result = box.runSource(source, mode);
        EXPECT_EQ(result.status, 2) << mode;
        EXPECT_EQ(result.err, lines) << mode;
        EXPECT_NE(result.out.find("!!!!!!!  9 error(s) to be resolved  !!!!!!"), std::string::npos) << mode;
        EXPECT_EQ(report().find(file), std::string::npos) << mode;  // the error file is as before
    }

    // PIO errors, then a fatal report (no Halyard to start): both reach standard error.
    fs::remove(box.host / "Halyard");
    RunResult stopped = box.runSource(lf({"#PIOSTART", "nopp", "#PIOEND"}), "Halyard");
    EXPECT_EQ(stopped.status, 1);
    EXPECT_EQ(stopped.err, diagnostic(file, 2, "unknown instruction or directive (nopp)") +
                               fatalConsoleText({"Failed To find Tiller target: " + box.host.string() + "/Halyard",
                                                 "Check the path is set correctly in tyhe Halyard Action menu"}));
}

// A block without .pio that is not closed: both readings start at address 0, so the
// jump finds its label where pass 1 recorded it, and the open block is reported.
TEST_F(PioE2e, UnclosedBlockKeepsItsAddressesAndIsReported) {
    RunResult result = box.runSource("#PIOSTART\n.program a\nnop\nloop:\njmp loop\n", "Halyard");
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(box.output(), "'\r\n'.program a\r\n'nop\r\n'loop:\r\n'jmp loop\r\n");
    EXPECT_NE(report().find("       #PIOSTART without #PIOEND (a)\r\n"), std::string::npos);
}

TEST_F(PioE2e, SecondBlockWithoutPioContinuesTheAddresses) {
    RunResult result = box.runSource("#PIOSTART\nnop\n#PIOEND\n#PIOSTART\n.sm 1\nback:\njmp back\n#PIOEND\n", "Halyard");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(box.output().find("PIO PROGRAM LINE 0,&h01,&h0001"), std::string::npos);
}

TEST_F(PioE2e, DecodeWritesTheReportInsteadOfAssembling) {
    RunResult result = box.runSource("#PIOSTART\n.decode $A042 ' first\n.decode 57345\nnop\n#PIOEND\n", "PIOCHECK");
    EXPECT_EQ(result.status, 0) << result.err;
    const std::string rule = "'" + std::string(76, '-') + "\r\n";
    EXPECT_EQ(report(), "\r\n" + rule + "'                 Decoded Instructions \r\n" + rule + "NOP" + std::string(27, ' ') +
                            "'&h0 first\r\nSET PINS &b00001(GP4-GP0)     '&h1 .decode 57345\r\n");
    EXPECT_EQ(box.output().find("PIO PROGRAM LINE"), std::string::npos);
}

TEST_F(PioE2e, PasmConfigOptionsCommentTheCommandsOut) {
    RunResult result = box.runSource("#PASMCFG nosetpin noinit\n#PIOSTART\n.set_count 1\n.nostart\nnop\n#PIOEND\n", "Halyard");
    EXPECT_EQ(result.status, 0) << result.err;
    std::string out = box.output();
    EXPECT_NE(out.find("\r\n'SETPIN GP0,PIO0 'SET\r\n\r\n'PIO INIT MACHINE 0,0,0,&H4000000,&H1F000,&HC0000,&H0\r\n"
                       "'PIO START 0,0\r\n"),
              std::string::npos);
}

// Each PIO block counts its own addresses and each machine has its own labels; the
// second reading stops at #ENDCODE as the first one did.
TEST_F(PioE2e, TwoPioBlocksBeforeEndCode) {
    RunResult result = box.runSource("#PIOSTART\n.pio 0\nloop:\njmp loop\n#PIOEND\n#PIOSTART\n.pio 1\n.sm 2\nstart:\n"
                                 "nop\njmp start\n#PIOEND\n#ENDCODE\nnot read\n",
                                 "Halyard");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(pioCommands(box.output()), "PIO PROGRAM LINE 0,&h00,&h0000  \nPIO INIT MACHINE 0,0,0,&H14000000,&H1F000,&HC0000,&H0\n"
                        "PIO START 0,0\nPIO PROGRAM LINE 1,&h00,&hA042  \nPIO PROGRAM LINE 1,&h01,&h0000  \n"
                        "PIO INIT MACHINE 1,2,0,&H14000000,&H1F000,&HC0000,&H0\nPIO START 1,2\n");
    EXPECT_EQ(box.output().find("not read"), std::string::npos);
}

// Programs written for the SDK's assembler, pasted unchanged: the words of its LED chain
// driver are those of the conformance case prog_ws2812, and the block of C code after
// it is skipped, its #include and #define untouched. With #PASMCFG pioasm a program
// without .wrap wraps after its last instruction and back to its first.
TEST_F(PioE2e, SdkProgramsAssembleUnchanged) {
    struct Case {
        const char* fixture;
        bool pioasm;
        const char* commands;
    };
    const Case cases[] = {
        {"chain_leds", false,
         "PIO PROGRAM LINE 0,&h00,&h6221  \nPIO PROGRAM LINE 0,&h01,&h1123  \nPIO PROGRAM LINE 0,&h02,&h1400  \n"
         "PIO PROGRAM LINE 0,&h03,&hA442  \nPIO INIT MACHINE 0,0,0,&H34000000,&H3000,&HC0000,&H0\nPIO START 0,0\n"},
        {"chain_leds", true,
         "PIO PROGRAM LINE 0,&h00,&h6221  \nPIO PROGRAM LINE 0,&h01,&h1123  \nPIO PROGRAM LINE 0,&h02,&h1400  \n"
         "PIO PROGRAM LINE 0,&h03,&hA442  \nPIO INIT MACHINE 0,0,0,&H34000000,&H3000,&HC0000,&H0\nPIO START 0,0\n"},
        {"pulse_train", false,
         "PIO PROGRAM LINE 1,&h00,&h90A0  \nPIO PROGRAM LINE 1,&h01,&hA02F  \nPIO PROGRAM LINE 1,&h02,&hE043  \n"
         "PIO PROGRAM LINE 1,&h03,&h1B43  \nPIO PROGRAM LINE 1,&h04,&h20C3  \nPIO PROGRAM LINE 1,&h05,&hC053  \n"
         "PIO PROGRAM LINE 1,&h06,&h7102  \nPIO INIT MACHINE 1,2,0,&H54000000,&H4001F000,&HC0000,&H0\nPIO START 1,2\n"},
        {"pulse_train", true,
         "PIO PROGRAM LINE 1,&h00,&h90A0  \nPIO PROGRAM LINE 1,&h01,&hA02F  \nPIO PROGRAM LINE 1,&h02,&hE043  \n"
         "PIO PROGRAM LINE 1,&h03,&h1B43  \nPIO PROGRAM LINE 1,&h04,&h20C3  \nPIO PROGRAM LINE 1,&h05,&hC053  \n"
         "PIO PROGRAM LINE 1,&h06,&h7102  \nPIO INIT MACHINE 1,2,0,&H54000000,&H40006000,&HC0000,&H0\nPIO START 1,2\n"},
    };
    for (const Case& c : cases) {
        const std::string source = readBytes(sourceDir / "tests/e2e/sdk" / (std::string(c.fixture) + ".bas"));
        RunResult result = box.runSource((c.pioasm ? "#PASMCFG pioasm\n" : "") + source, "PIOCHECK");
        EXPECT_EQ(result.status, 0) << c.fixture << result.out;
        EXPECT_EQ(pioCommands(box.output()), c.commands) << c.fixture << " " << c.pioasm;
        EXPECT_NE(result.out.find("No errors"), std::string::npos) << c.fixture;
        EXPECT_EQ(box.output().find("pio_gpio_init"), std::string::npos) << c.fixture;
    }
}

// A block of C code left open ends with its PIO block, reported, and loses no line after it.
TEST_F(PioE2e, AnUnclosedCodeBlockEndsAtPioEnd) {
    RunResult result = box.runSource("#PIOSTART\n.program p\nnop\n% c-sdk {\n#include \"x.h\"\n#PIOEND\nx = 1\n", "Halyard");
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(report().find("       code block without %} (p)\r\n"), std::string::npos) << report();
    EXPECT_NE(box.output().find("PIO PROGRAM LINE 0,&h00,&hA042"), std::string::npos);
    EXPECT_NE(box.output().find("\r\nx = 1\r\n"), std::string::npos);
}

}  // namespace
