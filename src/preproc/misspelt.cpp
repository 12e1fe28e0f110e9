#include "preproc/misspelt.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/diagnostics.h"
#include "core/text.h"
#include "preproc/run.h"

namespace corvane {
namespace {

// Every key the directive tests look for at the start of a line.
constexpr std::string_view directiveKeys[] = {
    "#ARRAYEND",   "#ARRAYGENERATE", "#ARRAYINCLUDE", "#ARRAYSTART",  "#DEBUG",        "#DEFINE",
    "#ELSE",       "#ENDCODE",       "#ENDIF",        "#ESP_CLIPBOARD", "#ESP_KEEPCOMMENTS", "#IFDEF",
    "#IFNDEF",     "#INCLUDE",       "#KEEPCOMMENTS", "#LIBRARYEND",  "#LIBRARYLOAD",  "#LIBRARYSTART",
    "#NOLIBRARY",  "#PASMCFG",       "#PASSINCLUDES", "#PIOEND",      "#PIOSIM",       "#PIOSTART",
    "#PI_AUTORUN", "#PI_AUTOSAVE",   "#PI_CLIPBOARD", "#REPLACE",     "#WINDELAY",
};

constexpr std::size_t mostLettersOff = 2;

// The edit distance of two short texts (a letter left out, added, changed, or two
// neighbours swapped), or more than `most` when it is: the texts differ in length by
// at most `most` when it is called.
std::size_t lettersOff(std::string_view a, std::string_view b) {
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

// The first word of the line, from its "#".
std::string_view firstWordOf(std::string_view line) {
    line = withoutLeadingSpaces(line);
    return line.substr(0, firstBlank(line));
}

}  // namespace

std::optional<std::string> meantDirective(std::string_view word) {
    const std::string upper = toUpperAscii(word);
    if (upper.size() < 2 || upper[0] != '#') return std::nullopt;
    for (std::string_view key : directiveKeys)
        if (std::string_view(upper).starts_with(key)) return std::nullopt;
    std::optional<std::string> meant;
    std::size_t closest = mostLettersOff + 1;
    for (std::string_view key : directiveKeys) {
        const std::size_t gap = upper.size() > key.size() ? upper.size() - key.size() : key.size() - upper.size();
        if (gap > mostLettersOff) continue;
        if (const std::size_t off = lettersOff(upper, key); off < closest) {
            closest = off;
            meant = std::string(key);
        }
    }
    return meant;
}

void noteMisspeltDirective(Run& run) {
    if (run.pio.inBlock || run.replace.inBlockComment) return;  // the assembler or the comment has the line
    const std::string_view word = firstWordOf(run.lineText);
    if (std::optional<std::string> meant = meantDirective(word))
        run.misspeltDirectives[run.reading.lineNumber] =
            "unknown directive " + std::string(word) + " (did you mean " + *meant + "?)";
}

void reportMisspeltDirectives(Run& run) {
    for (const auto& [line, warning] : run.misspeltDirectives)
        addWarning(run.diagnostics, run.state.sourcePath, line, warning);
}

}  // namespace corvane
