#include "pio/commands.h"

#include "driver/run.h"
#include "driver/working_files.h"
#include "pio/decoder.h"
#include "pio/operands.h"

namespace corvane {
namespace {

// Padded with "0" to the width; a longer text keeps only its first digits.
std::string fixedHex(std::int64_t value, std::size_t width) {
    std::string text = upperHex(static_cast<std::uint64_t>(value));
    if (text.size() < width) text.insert(0, width - text.size(), '0');
    return text.substr(0, width);
}

std::string dec(std::int64_t value) { return std::to_string(value); }

void appendSetpinLines(std::vector<std::string>& lines, std::int64_t base, std::int64_t count, int pio,
                       const std::string& use) {
    for (std::int64_t i = 0; i < count; ++i) lines.push_back("SETPIN GP" + dec(base + i) + ",PIO" + dec(pio) + " '" + use);
}

// The side-set pins come from the final register images of the machine, not from the
// last word assembled.
void buildSetpinLines(PioAssembler& assembler) {
    assembler.setpinLines.clear();
    appendSetpinLines(assembler.setpinLines, assembler.setBase, assembler.setCount, assembler.pio, "SET");
    appendSetpinLines(assembler.setpinLines, assembler.outBase, assembler.outCount, assembler.pio, "OUT");
    appendSetpinLines(assembler.setpinLines, assembler.sideSetBase, sideSetDataBits(currentMachine(assembler)),
                      assembler.pio, "SIDESET");
}

void buildHeading(PioAssembler& assembler) {
    assembler.headerText = "\r\n;---Start of Generated Code and Commands---\r\n";
    assembler.headerText += "' PIO=" + dec(assembler.pio) + " State Machine=" + dec(assembler.sm) +
                            " Program= " + assembler.pioProgramName + "\r\n";
    assembler.headerText += "\r\n'--- Generated Instruction Summary ---";
    assembler.headerText += "\r\n'addr instr  source                      original comments";
    assembler.headerText += "\r\n'---- ------ ----------------------      -----------------";
    assembler.headerText += "\r\n" + assembler.summaryText + "\r\n'--- MMBasic Commands ---\r\n";
}

// Each command is written as a comment when its option or .nostart holds it back.
void buildClosingCommands(const Run& run, PioAssembler& assembler) {
    const PioMachine& machine = currentMachine(assembler);
    const std::string off = "'";
    for (const std::string& line : assembler.setpinLines)
        assembler.closingText += (run.pasm.noSetPin ? off : "") + line + "\r\n";
    assembler.closingText += "\r\n" + (run.pasm.noInit ? off : "") + "PIO INIT MACHINE " + dec(assembler.pio) + "," +
                             dec(assembler.sm) + "," + dec(machine.frequency) + ",&H" + upperHex(machine.pinctrl) +
                             ",&H" + upperHex(machine.execctrl) + ",&H" + upperHex(machine.shiftctrl) + ",&H" +
                             upperHex(static_cast<std::uint64_t>(machine.origin));
    assembler.closingText += "\r\n" + (machine.noStart ? off : "") + "PIO START " + dec(assembler.pio) + "," +
                             dec(assembler.sm);
    assembler.closingText +=
        "\r\n\r\n'-------------------------- End of Generated Commands ------------------------------------------------";
}

}  // namespace

void addProgramLine(Run& run, std::int64_t word, std::int64_t address, const std::string& listing) {
    PioAssembler& assembler = run.pio;
    assembler.summaryText += "'&h" + fixedHex(address, 2) + " &h" + fixedHex(word, 4) + " " + listing;
    assembler.commandsText += "PIO PROGRAM LINE " + dec(assembler.pio) + ",&h" + fixedHex(address, 2) + ",&h" +
                              fixedHex(word, 4) + "  '" + listing;
}

void keepDirectiveLine(Run& run, const std::string& line) { run.pio.commandsText += ";" + line + "\r\n"; }

// The summary stands once before the block and once inside its heading. The closing
// text is not emptied here: a second #PIOEND without a #PIOSTART repeats it.
void finishPioBlock(Run& run) {
    PioAssembler& assembler = run.pio;
    buildSetpinLines(assembler);
    buildHeading(assembler);
    buildClosingCommands(run, assembler);
    assembler.commandsText = assembler.headerText + assembler.commandsText + "\r\n" + assembler.closingText;
    run.lineText = assembler.summaryText + "\r\n" + assembler.commandsText;
    if (run.state.pioCheckMode && !assembler.decodeMode) writeErrorLine(run, assembler.commandsText);
}

}  // namespace corvane
