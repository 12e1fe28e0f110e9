#include "pio/commands.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "pio/decoder.h"
#include "pio/directives.h"
#include "pio/operands.h"
#include "pio/registers.h"
#include "pio/sim_setup.h"

namespace corvane {
namespace {

// Padded with "0" to the width; a longer text keeps only its first digits.
std::string fixedHex(std::int64_t value, std::size_t width) {
    return paddedHex(static_cast<std::uint64_t>(value), width).substr(0, width);
}

std::string dec(std::int64_t value) { return std::to_string(value); }

void appendSetpinLines(std::vector<std::string>& lines, std::int64_t base, std::int64_t count, int pio,
                       const std::string& use) {
    for (std::int64_t i = 0; i < count; ++i) lines.push_back("SETPIN GP" + dec(base + i) + ",PIO" + dec(pio) + " '" + use);
}

// The side-set pins come from the final register images of the machine, not from the
// last word assembled.
std::vector<std::string> setpinLines(const PioAssembler& assembler) {
    std::vector<std::string> lines;
    appendSetpinLines(lines, assembler.setBase, assembler.setCount, assembler.pio, "SET");
    appendSetpinLines(lines, assembler.outBase, assembler.outCount, assembler.pio, "OUT");
    appendSetpinLines(lines, assembler.sideSetBase, sideSetDataBits(currentMachine(assembler)), assembler.pio,
                      "SIDESET");
    return lines;
}

// Appended piece by piece: the program name and the summary may be as long as a line.
std::string heading(const PioAssembler& assembler) {
    std::string text = "\r\n;---Start of Generated Code and Commands---\r\n";
    text.append("' PIO=").append(dec(assembler.pio)).append(" State Machine=").append(dec(assembler.sm));
    text.append(" Program= ").append(assembler.pioProgramName).append("\r\n");
    if (assembler.rp2350)
        text.append("' Chip= RP2350 PIO version ").append(dec(programPioVersion(assembler))).append("\r\n");
    text += "\r\n'--- Generated Instruction Summary ---";
    text += "\r\n'addr instr  source                      original comments";
    text += "\r\n'---- ------ ----------------------      -----------------";
    text.append("\r\n").append(assembler.summaryText).append("\r\n'--- MMBasic Commands ---\r\n");
    return text;
}

// The texts one after another, in room made for all of them at once.
std::string joined(std::initializer_list<std::string_view> pieces) {
    std::size_t size = 0;
    for (std::string_view piece : pieces) size += piece.size();
    std::string text;
    text.reserve(size);
    for (std::string_view piece : pieces) text.append(piece);
    return text;
}

// Each command is written as a comment when its option or .nostart holds it back.
void addClosingCommands(PioAssembler& assembler, const PasmOptions& options) {
    const PioMachine& machine = currentMachine(assembler);
    const std::string off = "'";
    for (const std::string& line : setpinLines(assembler))
        assembler.closingText += (options.noSetPin ? off : "") + line + "\r\n";
    assembler.closingText += "\r\n" + (options.noInit ? off : "") + "PIO INIT MACHINE " + dec(assembler.pio) + "," +
                             dec(assembler.sm) + "," + dec(machine.frequency) + ",&H" + upperHex(machine.pinctrl) +
                             ",&H" + upperHex(machine.execctrl) + ",&H" + upperHex(machine.shiftctrl) + ",&H" +
                             upperHex(static_cast<std::uint64_t>(machine.origin));
    assembler.closingText += "\r\n" + (machine.noStart ? off : "") + "PIO START " + dec(assembler.pio) + "," +
                             dec(assembler.sm);
    assembler.closingText +=
        "\r\n\r\n'-------------------------- End of Generated Commands ------------------------------------------------";
}

// With the pioasm option a program without .wrap wraps after its last word, and one
// without .wrap_target to its first, as the SDK's programs expect; the dialect keeps
// the register's reset value.
void applySdkWrap(PioAssembler& assembler, const PasmOptions& options) {
    if (!options.pioasm) return;
    PioMachine& machine = currentMachine(assembler);
    if (!assembler.firstWordAddress) {  // an empty program wraps where it would start, as the SDK's does
        const std::int64_t start = std::min(assembler.nextAddress[assembler.pio], lastInstructionAddress);
        if (!assembler.wrapGiven) machine.execctrl = withField(machine.execctrl, execctrl::wrapTop, start);
        if (!assembler.wrapTargetGiven) machine.execctrl = withField(machine.execctrl, execctrl::wrapBottom, start);
        return;
    }
    if (!assembler.wrapGiven) {
        machine.wrap = assembler.lastWordAddress;
        machine.execctrl = withField(machine.execctrl, execctrl::wrapTop, machine.wrap);
    }
    if (!assembler.wrapTargetGiven) {
        machine.wrapTarget = *assembler.firstWordAddress;
        machine.execctrl = withField(machine.execctrl, execctrl::wrapBottom, machine.wrapTarget);
    }
}

bool listedInTheCheckReport(PioLineKind kind) {
    return kind == PioLineKind::Word || kind == PioLineKind::Accepted || kind == PioLineKind::KeepLine;
}

// The heading is taken before the wrap and the closing commands are settled, and is let
// go before the block's text is put together.
void completeCommands(PioContext& context) {
    PioAssembler& assembler = context.assembler;
    const std::string header = heading(assembler);
    applySdkWrap(assembler, context.options);
    addClosingCommands(assembler, context.options);
    assembler.commandsText = joined({header, assembler.commandsText, "\r\n", assembler.closingText});
}

}  // namespace

void assembleBlockLine(PioContext& context, const std::string& line) {
    PioAssembler& assembler = context.assembler;
    const PioLineResult result = assemblePioLine(context, line);
    if (context.pioCheckMode && listedInTheCheckReport(result.kind)) writeErrorLine(context.errorFile, line);
    if (result.kind == PioLineKind::Word) {
        const std::int64_t address = assembler.nextAddress[assembler.pio] - 1;
        addProgramLine(assembler, result.word, address,
                       listingText(assembler, context.options.noHints, result.word, line));
    } else if (result.kind == PioLineKind::KeepLine) {
        keepDirectiveLine(assembler, line);
    }
}

// Appended piece by piece: no line is put together in a text of its own first.
void addProgramLine(PioAssembler& assembler, std::int64_t word, std::int64_t address, const std::string& listing) {
    const std::string addressText = fixedHex(address, 2), wordText = fixedHex(word, 4);
    std::string& summary = assembler.summaryText;
    summary.append("'&h").append(addressText).append(" &h").append(wordText).append(" ").append(listing);
    std::string& commands = assembler.commandsText;
    commands.append("PIO PROGRAM LINE ").append(dec(assembler.pio)).append(",&h").append(addressText);
    commands.append(",&h").append(wordText).append("  '").append(listing);
    noteLoadedWord(assembler, addressText, wordText);
}

void keepDirectiveLine(PioAssembler& assembler, const std::string& line) {
    assembler.commandsText += ";" + line + "\r\n";
}

// The summary stands once before the block and once inside its heading. The closing
// text is not emptied here: a second #PIOEND without a #PIOSTART repeats it.
std::string finishPioBlock(PioContext& context) {
    PioAssembler& assembler = context.assembler;
    completeCommands(context);
    loadBlockProgram(assembler, context.errorCount > assembler.errorsAtBlockStart);
    if (context.pioCheckMode && !assembler.decodeMode) writeErrorLine(context.errorFile, assembler.commandsText);
    return joined({assembler.summaryText, "\r\n", assembler.commandsText});
}

}  // namespace corvane
