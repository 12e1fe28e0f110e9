/*
 * Recognises the option directives at the start of a line and turns them into settings held in the
 * run. The line sequence calls takeEndCode first and, when that declines, applyOptionDirectives,
 * which offers the line in hand to one handler after another. A handler that matches stores its
 * setting and then rewrites the line as a comment or empties it, so the tests after it no longer
 * see a directive. Bad #PIOSIM values are only noted during the reading and are turned into errors
 * by reportBadSimulationLines.
 */
#include "preproc/option_directives.h"

#include <climits>
#include <optional>

#include "preproc/run.h"
#include "core/working_files.h"
#include "core/text.h"
#include "pio/errors.h"
#include "pio/sim.h"

namespace corvane {
namespace {

// The flag is only ever turned on here, so repeating a directive changes nothing.
void setFlagDirective(Run& run, std::string_view key, bool& flag) {
    if (!beginsWith(run.lineText, key)) return;
    flag = true;
    commentOutLine(run);
}

// The first #DEBUG line creates the debug log, or ends the run.
void handleDebug(Run& run) {
    if (!beginsWith(run.lineText, "#DEBUG")) return;
    commentOutLine(run);
    // A repeated #DEBUG, also one met in a new reading, is commented out but doesn't create the
    // log again.
    if (run.directives.debugLog) return;
    run.directives.debugLog = true;
    run.files.debugLog.file = createWorkingFile(run.files, run.platform.files, run.state.dataFolder, debugLogName);
}

void handleWindowDelay(Run& run) {
    if (!beginsWith(run.lineText, "#WINDELAY")) return;
    run.directives.windowDelay = windowDelayValue(wordOf(normalizeSpaces(run.lineText), 2));
    commentOutLine(run);
}

void handlePasmConfig(Run& run) {
    if (!beginsWith(run.lineText, "#PASMCFG")) return;
    std::string words = normalizeSpaces(run.lineText);
    PasmOptions& pasm = run.pasm;
    // Word 1 is the directive itself. Options may stand in any order, and unknown words are passed
    // over.
    for (int n = 2;; ++n) {
        std::string word = wordOf(words, n);
        if (word.empty()) break;
        if (word == "noinitiate" || word == "noinit") pasm.noInit = true;
        if (word == "nosetpin") pasm.noSetPin = true;
        if (word == "showregs") pasm.showRegs = true;
        if (word == "nohints") pasm.noHints = true;
        if (word == "pioasm") pasm.pioasm = true;
        // Only this word is matched without regard to letter case; the others must be in lower
        // case.
        if (toLowerAscii(word) == "rp2350") pasm.rp2350 = true;
    }
    run.lineText.clear();
}

// The CYCLES word of «#PIOSIM CYCLES»: decimal digits, 1 to 100,000; none gives 100.
std::optional<std::int64_t> simulationCyclesOf(const std::string& word) {
    if (word.empty()) return defaultSimCycles;
    constexpr std::size_t mostDigits = 6;
    // Checking length and digits first keeps std::stoll from throwing. Leading zeros count towards
    // the length: "000100" gives 100, "0000100" is refused.
    if (word.size() > mostDigits || word.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    const std::int64_t cycles = std::stoll(word);
    if (cycles < fewestSimCycles || cycles > mostSimCycles) return std::nullopt;
    return cycles;
}

// #PIOSIM asks for a simulation in the check report. A value out of range is reported
// once the source has been read, since only then is it known which reading is the last.
void handlePioSim(Run& run) {
    if (!beginsWith(run.lineText, "#PIOSIM")) return;
    if (std::optional<std::int64_t> cycles = simulationCyclesOf(wordOf(normalizeSpaces(run.lineText), 2))) {
        run.pasm.simulationCycles = *cycles;
    } else if (!run.reading.inSecondPass) {
        // The text is kept before the line is commented out, because the report takes the bad word
        // from it again. simulationCycles keeps its earlier value.
        run.badSimulationLines[run.reading.lineNumber] = run.lineText;
    }
    commentOutLine(run);
}

}  // namespace

void reportBadSimulationLines(Run& run) {
    PioContext context = pioContext(run);
    for (const auto& [line, text] : run.badSimulationLines) {
        PioContext atLine = onLine(context, line);
        rejectPioLine(atLine, text, "DIR", "#PIOSIM Invalid Value " + wordOf(normalizeSpaces(text), 2),
                      std::to_string(fewestSimCycles) + "-" + std::to_string(mostSimCycles));
    }
}

void commentOutLine(Run& run) {
    // "  #DEBUG" becomes "'#DEBUG" plus CR LF.
    run.lineText = std::string("'").append(withoutLeadingSpaces(run.lineText)).append("\r\n");
}

// A number beyond the 64-bit range saturates before it is limited.
int windowDelayValue(std::string_view word) {
    const LeadingInteger integer = readLeadingInteger(word);
    // The sign is tested before the size, so a huge negative number gives 50, not INT_MAX.
    if (integer.negative || integer.magnitude.value == 0) return 50;
    if (integer.magnitude.beyondInt64 || integer.magnitude.value > INT_MAX) return INT_MAX;
    return static_cast<int>(integer.magnitude.value);
}

bool takeEndCode(Run& run) {
    if (!beginsWith(run.lineText, "#ENDCODE")) return false;
    // The caller stops at this line, so it isn't written to the output.
    run.reading.endCodeSeen = true;
    return true;
}

void applyOptionDirectives(Run& run) {
    handleDebug(run);
    handleWindowDelay(run);
    setFlagDirective(run, "#KEEPCOMMENTS", run.directives.keepComments);
    setFlagDirective(run, "#PASSINCLUDES", run.directives.passIncludes);
    setFlagDirective(run, "#NOLIBRARY", run.directives.noLibrary);
    handlePasmConfig(run);
    handlePioSim(run);
}

}  // namespace corvane
