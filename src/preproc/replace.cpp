#include "preproc/replace.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "driver/run.h"
#include "preproc/text.h"
#include "preproc/writer.h"

namespace corvane {
namespace {

constexpr std::size_t none = std::string_view::npos;

// "#REPLACE" before the line's first apostrophe and its first double quote: inside a
// comment or a string it is ordinary text.
bool isReplaceDirective(std::string_view line) {
    std::size_t at = findIgnoringCase(line, "#REPLACE");
    return at != none && at < line.find('\'') && at < line.find('"');
}

// The positions of a word in the text, overlapping ones included, in ascending order.
using Occurrences = std::vector<std::size_t>;

// Adds the occurrences of word that start from first up to last.
void findOccurrences(std::string_view text, std::string_view word, std::size_t first, std::size_t last,
                     Occurrences& into) {
    std::string_view searched = text.substr(0, std::min(last, text.size()) + word.size());
    for (std::size_t at = findIgnoringCase(searched, word, first); at != none;
         at = findIgnoringCase(searched, word, at + 1))
        into.push_back(at);
}

// The pass that can replace the occurrence at `at`: the index of its pair of delimiters
// in the order the pairs are tried, or none when a side lacks a delimiter (also at the
// very start and end of the text).
std::size_t passOf(std::string_view text, std::size_t at, std::size_t length) {
    if (at == 0 || at + length >= text.size()) return none;
    std::size_t before = tokenDelimiters.find(text[at - 1]);
    std::size_t after = tokenDelimiters.find(text[at + length]);
    if (before == none || after == none) return none;
    return after * tokenDelimiters.size() + before;
}

// The first pass from `first` on that has an occurrence to replace; none when no pass
// is left. Every other pass would leave the text as it is.
std::size_t nextPass(std::string_view text, const Occurrences& found, std::size_t length, std::size_t first) {
    std::size_t next = none;
    for (std::size_t at : found) {
        std::size_t pass = passOf(text, at, length);
        if (pass >= first && pass < next) next = pass;
    }
    return next;
}

// The occurrences one pass replaces. Its search resumes behind the closing delimiter
// of each match, so a match that shares a delimiter with the one before is passed over.
Occurrences sitesOfPass(std::string_view text, const Occurrences& found, std::size_t length, std::size_t pass) {
    Occurrences sites;
    for (std::size_t at : found)
        if (passOf(text, at, length) == pass && (sites.empty() || at >= sites.back() + length + 2))
            sites.push_back(at);
    return sites;
}

// The text with `to` in place of the word at every site, the sites in ascending order.
std::string withSitesReplaced(const std::string& text, const Occurrences& sites, std::size_t length,
                              std::string_view to) {
    std::string result;
    result.reserve(text.size() + sites.size() * to.size());
    std::size_t start = 0;
    for (std::size_t at : sites) {
        result.append(text, start, at - start);
        result.append(to);
        start = at + length;
    }
    result.append(text, start);
    return result;
}

// Puts `to` in place of the word at every site and keeps `found` true to the new text:
// an occurrence clear of every site moves with the text, and the stretch around each
// replacement is searched again, since the occurrences there may have gone or come.
void replaceSites(std::string& text, Occurrences& found, const Occurrences& sites, std::string_view from,
                  std::string_view to) {
    const std::size_t length = from.size();
    std::string result = withSitesReplaced(text, sites, length, to);

    Occurrences updated;
    std::size_t sitesBefore = 0;  // sites that end at or before the occurrence
    for (std::size_t at : found) {
        while (sitesBefore < sites.size() && sites[sitesBefore] + length <= at) ++sitesBefore;
        bool overlapsSite = sitesBefore < sites.size() && sites[sitesBefore] < at + length;
        if (!overlapsSite) updated.push_back(at - sitesBefore * length + sitesBefore * to.size());
    }
    for (std::size_t i = 0; i < sites.size(); ++i) {
        std::size_t replaced = sites[i] - i * length + i * to.size();  // where `to` now starts
        std::size_t first = replaced + 1 > length ? replaced + 1 - length : 0;
        std::size_t end = replaced + to.size();  // occurrences that start before it reach into `to`
        if (first < end) findOccurrences(result, from, first, end - 1, updated);
    }
    std::sort(updated.begin(), updated.end());
    updated.erase(std::unique(updated.begin(), updated.end()), updated.end());
    text = std::move(result);
    found = std::move(updated);
}

// A word without delimiters is replaced only where it is a whole word between two
// delimiters, and the delimiters stay; unless the word comes back in `to`, no pass can
// then make or take a site of another pass, nor move a site next to another one.
bool passesAreIndependent(std::string_view from, std::string_view to) {
    return from.find_first_of(tokenDelimiters) == none && findIgnoringCase(to, from) == none;
}

// The sites of every pass, each pass picking its own from the text as it is: right for
// a rule whose passes are independent.
Occurrences sitesOfEveryPass(std::string_view text, const Occurrences& found, std::size_t length) {
    std::vector<std::pair<std::size_t, std::size_t>> byPass;  // (pass, position), in the order passes run
    for (std::size_t at : found)
        if (std::size_t pass = passOf(text, at, length); pass != none) byPass.emplace_back(pass, at);
    std::sort(byPass.begin(), byPass.end());
    Occurrences sites;
    std::size_t pass = none, lastSite = 0;
    for (auto [occurrencePass, at] : byPass) {
        if (occurrencePass == pass && at < lastSite + length + 2) continue;  // as in sitesOfPass
        pass = occurrencePass;
        lastSite = at;
        sites.push_back(at);
    }
    std::sort(sites.begin(), sites.end());
    return sites;
}

}  // namespace

// Only the passes that find something are run, on the occurrences of the word found once
// and kept up to date, so a rule costs about one search of the text however many pairs
// of delimiters there are; when the passes are independent, one rebuild of the text
// makes them all.
std::string replaceDelimitedWord(std::string text, std::string_view from, std::string_view to) {
    if (from.empty()) return text;
    Occurrences found;
    findOccurrences(text, from, 0, text.size(), found);
    if (passesAreIndependent(from, to)) {
        Occurrences sites = sitesOfEveryPass(text, found, from.size());
        return sites.empty() ? text : withSitesReplaced(text, sites, from.size(), to);
    }
    for (std::size_t pass = nextPass(text, found, from.size(), 0); pass != none;
         pass = nextPass(text, found, from.size(), pass + 1))
        replaceSites(text, found, sitesOfPass(text, found, from.size(), pass), from, to);
    return text;
}

// The directive line goes straight to the output as a comment, at every conditional
// level and without a line map entry; a rule with no word to replace is not kept.
bool takeReplaceDirective(Run& run) {
    if (!isReplaceDirective(run.lineText)) return false;
    std::string words = normalizeSpaces(run.lineText);
    ReplaceRule rule{wordOf(words, 2), wordOf(words, 3)};
    if (!rule.from.empty()) run.replace.rules.push_back(std::move(rule));
    bool espMode = run.directives.espMode;
    run.lineText = (espMode ? ";" : "'") + run.lineText + "\r\n";
    if (run.library.libraryLoad == 0 && !espMode) run.state.outputText += run.lineText;
    return true;
}

void applyReplaceRules(Run& run) {
    std::string& output = run.state.outputText;
    for (const ReplaceRule& rule : run.replace.rules) output = replaceDelimitedWord(std::move(output), rule.from, rule.to);
}

void forgetReplaceRules(Run& run) { run.replace.rules.clear(); }

// The opening line goes on through the other directive tests.
void startBlockComment(Run& run) {
    if (beginsWith(run.lineText, "/*")) run.replace.inBlockComment = true;
}

bool writeBlockCommentLine(Run& run) {
    if (!run.replace.inBlockComment) return false;
    if (beginsWith(run.lineText, "*/")) run.replace.inBlockComment = false;
    run.lineText = "'" + run.lineText + "\r\n";
    flushLineText(run);
    return true;
}

}  // namespace corvane
