#include "preproc/option_directives.h"

#include <climits>

#include "driver/run.h"
#include "driver/working_files.h"
#include "preproc/text.h"

namespace corvane {
namespace {

int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    char lower = lowerAscii(c);
    if (lower >= 'a' && lower <= 'f') return lower - 'a' + 10;
    return 99;
}

long long readSignedNumber(std::string_view word) {
    std::size_t i = word.find_first_not_of(" \t");
    if (i == std::string_view::npos) return 0;
    bool negative = false;
    if (word[i] == '+' || word[i] == '-') negative = word[i++] == '-';
    int base = 10;
    if (i < word.size() && (word[i] == '$' || word[i] == '%')) base = word[i++] == '$' ? 16 : 2;
    long long value = 0;
    for (; i < word.size() && digitValue(word[i]) < base; ++i) {
        if (value > (LLONG_MAX - digitValue(word[i])) / base) return negative ? LLONG_MIN : LLONG_MAX;
        value = value * base + digitValue(word[i]);
    }
    return negative ? -value : value;
}

void setFlagDirective(Run& run, std::string_view key, bool& flag) {
    if (!beginsWith(run.lineText, key)) return;
    flag = true;
    commentOutLine(run);
}

void handleDebug(Run& run) {
    if (!beginsWith(run.lineText, "#DEBUG")) return;
    commentOutLine(run);
    if (run.directives.debugLog) return;
    run.directives.debugLog = true;
    openDebugLog(run);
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
    for (int n = 2;; ++n) {
        std::string word = wordOf(words, n);
        if (word.empty()) break;
        if (word == "noinitiate" || word == "noinit") pasm.noInit = true;
        if (word == "nosetpin") pasm.noSetPin = true;
        if (word == "showregs") pasm.showRegs = true;
        if (word == "nohints") pasm.noHints = true;
    }
    run.lineText.clear();
}

}  // namespace

void commentOutLine(Run& run) { run.lineText = "'" + std::string(withoutLeadingSpaces(run.lineText)) + "\r\n"; }

int windowDelayValue(std::string_view word) {
    long long value = readSignedNumber(word);
    if (value < 1) return 50;
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

bool takeEndCode(Run& run) {
    if (!beginsWith(run.lineText, "#ENDCODE")) return false;
    run.state.endCodeSeen = true;
    return true;
}

void applyOptionDirectives(Run& run) {
    handleDebug(run);
    handleWindowDelay(run);
    setFlagDirective(run, "#KEEPCOMMENTS", run.directives.keepComments);
    setFlagDirective(run, "#PASSINCLUDES", run.directives.passIncludes);
    setFlagDirective(run, "#NOLIBRARY", run.directives.noLibrary);
    handlePasmConfig(run);
}

}  // namespace corvane
