// #REPLACE rules and block comments.
//
// The rule as written: each rule, one after another, runs one pass per ordered pair of
// delimiters (b, e), 24 x 24 of them, each pass on the result of the one before, and a
// pass replaces every b + word + e it finds left to right without overlap. Run that way
// a rule reads the whole output 576 times. It is made fast in two ways:
//
// - Groups of rules that cannot meet. A rule whose word holds no delimiter and whose
//   replacement does not hold the word again as a whole word (W_V holds W, but never
//   between delimiters) replaces whole words between delimiters that stay, so none of its
//   passes can make or take a site of another pass. Consecutive such rules whose words
//   differ, and none of which puts a later one's word back as a whole word, are made
//   together: one scan finds the whole words of the output that are a word of the group
//   (a hash lookup per word, or a memchr search for a rule alone), passes over the sites
//   each pass would pass over (a match whose opening delimiter closes the match before
//   it in the same pass), and makes the rest as it goes (rebuildGroup): into a new text,
//   or, for the output's last group, straight into the output file.
// - Any other rule goes alone: the occurrences of its word are found once, only the
//   passes that have a site are run, and after each pass the occurrences are kept true to
//   the new text by moving those clear of the replacements and searching again only
//   around them (replaceDelimitedWord).
//
// tests/preproc/replace_oracle.h holds the rule as written; the tests check both paths
// against it on random texts.
#include "preproc/replace.h"

#include <algorithm>
#include <array>
#include <bit>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/large_text.h"
#include "core/text.h"
#include "preproc/run.h"
#include "preproc/writer.h"

namespace corvane {
namespace {

constexpr std::size_t none = std::string_view::npos;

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

// Where each character stands in tokenDelimiters, or 0xFF for one that is no delimiter.
constexpr std::array<std::uint8_t, 256> delimiterIndexes = [] {
    std::array<std::uint8_t, 256> table{};
    table.fill(0xFF);
    for (std::uint8_t i = 0; i < tokenDelimiters.size(); ++i) table[static_cast<unsigned char>(tokenDelimiters[i])] = i;
    return table;
}();

std::size_t delimiterIndexOf(char c) {
    const std::uint8_t index = delimiterIndexes[static_cast<unsigned char>(c)];
    return index == 0xFF ? none : index;
}

// The pass that can replace the occurrence at `at`: the index of its pair of delimiters
// in the order the pairs are tried, or none when a side lacks a delimiter (also at the
// very start and end of the text).
std::size_t passOf(std::string_view text, std::size_t at, std::size_t length) {
    if (at == 0 || at + length >= text.size()) return none;
    std::size_t before = delimiterIndexOf(text[at - 1]);
    std::size_t after = delimiterIndexOf(text[at + length]);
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

// A place where the word of a rule gives way to its replacement, and the pass that
// replaces it there.
struct Site {
    std::uint32_t rule;  // in the rules being made
    std::uint32_t pass;
    std::size_t at;
};

// The text with the word of its rule replaced at every site, the sites in ascending
// order and apart.
std::string withReplacements(const std::string& text, const std::vector<Site>& sites,
                             std::span<const ReplaceRule> rules) {
    std::size_t size = text.size();
    for (const Site& site : sites) size = size - rules[site.rule].from.size() + rules[site.rule].to.size();
    std::string result;
    reserveLargeText(result, size);
    std::size_t start = 0;
    for (const Site& site : sites) {
        result.append(text, start, site.at - start).append(rules[site.rule].to);
        start = site.at + rules[site.rule].from.size();
    }
    result.append(text, start);
    return result;
}

// Puts `to` in place of the word at every site and keeps `found` true to the new text:
// an occurrence clear of every site moves with the text, and the stretch around each
// replacement is searched again, since the occurrences there may have gone or come.
void replaceSites(std::string& text, Occurrences& found, const Occurrences& sites, const ReplaceRule& rule) {
    const std::string_view from = rule.from, to = rule.to;
    const std::size_t length = from.size();
    std::vector<Site> ofThisPass;
    for (std::size_t at : sites) ofThisPass.push_back({0, 0, at});
    std::string result = withReplacements(text, ofThisPass, {&rule, 1});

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

bool isDelimiter(char c) { return delimiterIndexOf(c) != none; }

// Whether `to`, put between two delimiters, holds the word (which has no delimiter) as a
// whole word: with a delimiter or an end of `to` on each side. Such a word cannot reach
// past `to`, so this is the only way a replacement can make a new site for it; «W_V»
// holds W, but never between delimiters.
bool holdsWholeWord(std::string_view to, std::string_view word) {
    for (std::size_t at = findIgnoringCase(to, word); at != none; at = findIgnoringCase(to, word, at + 1)) {
        const std::size_t end = at + word.size();
        if ((at == 0 || isDelimiter(to[at - 1])) && (end == to.size() || isDelimiter(to[end]))) return true;
    }
    return false;
}

// A word without delimiters is replaced only where it is a whole word between two
// delimiters, and the delimiters stay; unless `to` holds the word again as a whole word,
// no pass can then make or take a site of another pass, nor move a site next to another
// one.
bool passesAreIndependent(std::string_view from, std::string_view to) {
    return from.find_first_of(tokenDelimiters) == none && !holdsWholeWord(to, from);
}

// Whether a rule can be made in the same rebuild as the rules of `group`, which come
// just before it: its passes are independent, no rule of the group has its word, and
// none puts its word back as a whole word. Then the rules replace different whole words,
// which none of them makes or takes, between delimiters that stay: each finds in the text
// as it was before the group the sites it would find after the rules before it.
bool joinsGroup(std::span<const ReplaceRule> group, const ReplaceRule& rule) {
    if (!passesAreIndependent(rule.from, rule.to)) return false;
    const std::string word = toLowerAscii(rule.from);
    for (const ReplaceRule& earlier : group)
        if (toLowerAscii(earlier.from) == word || holdsWholeWord(earlier.to, word)) return false;
    return true;
}

// How many rules from the first on can be made in one rebuild; 0 when not even the first.
std::size_t groupLength(std::span<const ReplaceRule> rules) {
    std::size_t count = 0;
    while (count < rules.size() && joinsGroup(rules.first(count), rules[count])) ++count;
    return count;
}

// Calls found(rule, pass, at) for each whole word of the text that is the word of the
// rule alone, in the order of the text.
template <typename Found>
void forEachWholeWordOfRule(std::string_view text, std::string_view word, Found&& found) {
    for (std::size_t at = findIgnoringCase(text, word); at != none; at = findIgnoringCase(text, word, at + 1))
        if (std::size_t pass = passOf(text, at, word.size()); pass != none) found(0, pass, at);
}

// The words of a group's rules in an open-addressing table, looked up by a word of the
// text with its letter case ignored: no copy of the word is made, and a word whose
// length no rule has is turned away before it is hashed. The group's words differ in
// their lower case, so each has one slot.
struct RuleWords {
    static constexpr std::size_t lengthSlots = 64;  // the longer words share the last one
    std::vector<std::string> lowered;   // by rule
    std::vector<std::uint32_t> slots;   // 1 + the rule, or 0 for an empty slot; a power of two
    std::size_t shortest = none, longest = 0;
    // The first letters (in lower case) of the rules' words of each length: most words of
    // a program fail this before they are hashed.
    std::array<std::bitset<256>, lengthSlots> firstLetters;
};

std::size_t lengthSlotOf(std::size_t length) { return std::min(length, RuleWords::lengthSlots - 1); }

std::uint64_t caseBlindHash(std::string_view word) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;  // FNV-1a
    for (char c : word) hash = (hash ^ static_cast<unsigned char>(lowerAscii(c))) * 0x100000001b3ULL;
    return hash;
}

RuleWords ruleWordsOf(std::span<const ReplaceRule> group) {
    RuleWords words;
    std::size_t slotCount = 8;
    while (slotCount < 2 * group.size()) slotCount *= 2;  // at most half full
    words.slots.assign(slotCount, 0);
    for (std::uint32_t i = 0; i < group.size(); ++i) {
        words.lowered.push_back(toLowerAscii(group[i].from));
        words.shortest = std::min(words.shortest, group[i].from.size());
        words.longest = std::max(words.longest, group[i].from.size());
        words.firstLetters[lengthSlotOf(group[i].from.size())].set(static_cast<unsigned char>(words.lowered[i][0]));
        std::size_t slot = caseBlindHash(group[i].from) & (slotCount - 1);
        while (words.slots[slot] != 0) slot = (slot + 1) & (slotCount - 1);
        words.slots[slot] = i + 1;
    }
    return words;
}

bool isLoweredWord(std::string_view word, std::string_view lowered) {
    if (word.size() != lowered.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k)
        if (lowerAscii(word[k]) != lowered[k]) return false;
    return true;
}

constexpr std::uint32_t noRule = std::numeric_limits<std::uint32_t>::max();

// Whether a rule has a word of this length and first letter: most words of a text are
// turned away by this alone, before they are hashed.
bool mayBeRuleWord(const RuleWords& words, std::string_view word) {
    return word.size() >= words.shortest && word.size() <= words.longest &&
           words.firstLetters[lengthSlotOf(word.size())].test(static_cast<unsigned char>(lowerAscii(word[0])));
}

// The rule whose word the word is, or noRule.
std::uint32_t ruleOfWord(const RuleWords& words, std::string_view word) {
    if (!mayBeRuleWord(words, word)) return noRule;
    const std::size_t mask = words.slots.size() - 1;
    for (std::size_t slot = caseBlindHash(word) & mask; words.slots[slot] != 0; slot = (slot + 1) & mask) {
        const std::uint32_t rule = words.slots[slot] - 1;
        if (isLoweredWord(word, words.lowered[rule])) return rule;
    }
    return noRule;
}

// The text is read in blocks of 64 bytes, each turned into a word of delimiter flags
// without a branch per byte; the words are then found between the flags.
constexpr std::size_t blockBytes = 64;

// Bit i is set when byte i of the block is a delimiter; bits past `count` stay clear.
std::uint64_t delimiterFlagsByByte(const char* block, std::size_t count) {
    std::uint64_t flags = 0;
    for (std::size_t i = 0; i < count; ++i)
        flags |= std::uint64_t{delimiterIndexes[static_cast<unsigned char>(block[i])] != 0xFF} << i;
    return flags;
}

#if defined(__SSE2__)
// Sixteen bytes at a time, each compared with every delimiter at once.
template <std::size_t... Index>
std::uint64_t delimiterFlagsOf16(const char* bytes, std::index_sequence<Index...>) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    const __m128i found = (_mm_cmpeq_epi8(block, _mm_set1_epi8(tokenDelimiters[Index])) | ...);
    return static_cast<std::uint16_t>(_mm_movemask_epi8(found));
}

std::uint64_t delimiterFlags(const char* block, std::size_t count) {
    if (count < blockBytes) return delimiterFlagsByByte(block, count);
    constexpr auto each = std::make_index_sequence<tokenDelimiters.size()>();
    return delimiterFlagsOf16(block, each) | delimiterFlagsOf16(block + 16, each) << 16 |
           delimiterFlagsOf16(block + 32, each) << 32 | delimiterFlagsOf16(block + 48, each) << 48;
}
#else
std::uint64_t delimiterFlags(const char* block, std::size_t count) { return delimiterFlagsByByte(block, count); }
#endif

// Calls word(start, end) for each word of the text with a delimiter before and after it,
// in the order of the text.
template <typename Word>
void forEachDelimitedWord(std::string_view text, Word&& word) {
    std::size_t begun = none;  // the start of a word that runs on past its block
    std::uint64_t delimiterBefore = 0;  // whether the byte before the block is one; none before the text
    for (std::size_t base = 0; base < text.size(); base += blockBytes) {
        const std::size_t count = std::min(blockBytes, text.size() - base);
        const std::uint64_t flags = delimiterFlags(text.data() + base, count);
        if (begun != none) {
            if (flags == 0) continue;
            word(begun, base + static_cast<std::size_t>(std::countr_zero(flags)));
            begun = none;
        }
        const std::uint64_t inBlock = count == blockBytes ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
        for (std::uint64_t starts = ~flags & ((flags << 1) | delimiterBefore) & inBlock; starts != 0;
             starts &= starts - 1) {
            const int first = std::countr_zero(starts);
            const std::uint64_t after = flags >> first;
            if (after == 0) {
                begun = base + static_cast<std::size_t>(first);  // the last start of the block
                break;
            }
            word(base + first, base + first + static_cast<std::size_t>(std::countr_zero(after)));
        }
        delimiterBefore = flags >> (blockBytes - 1);
    }
}

// Calls found(rule, pass, at) for each whole word of the text, between two delimiters,
// that is the word of a rule of the group, in the order of the text. A rule alone
// searches for its word, which memchr makes quick; a group looks every word of the text
// up among its rules.
template <typename Found>
void forEachWholeWord(std::string_view text, std::span<const ReplaceRule> group, Found&& found) {
    if (group.size() == 1) return forEachWholeWordOfRule(text, group[0].from, found);
    const RuleWords rules = ruleWordsOf(group);
    forEachDelimitedWord(text, [&](std::size_t start, std::size_t end) {
        const std::string_view word = text.substr(start, end - start);
        if (!mayBeRuleWord(rules, word)) return;
        if (const std::uint32_t rule = ruleOfWord(rules, word); rule != noRule)
            found(rule, passOf(text, start, end - start), start);
    });
}

// Makes the rules of a group in one scan of the text: hands `out` the text piece by piece
// up to the last site, each site's word given as its rule's replacement. Returns where
// the rest of the text begins, or none when there was no site. Each pass of each rule
// takes its sites from left to right and passes over a word that shares a delimiter with
// its site before, as sitesOfPass. Two words of one rule are at least a delimiter apart,
// so only the rule's last site can share one with the next word: when that word is one
// delimiter behind it and in the same pass.
template <typename Out>
std::size_t rebuildGroup(std::string_view text, std::span<const ReplaceRule> group, Out&& out) {
    std::vector<std::optional<Site>> lastSite(group.size());  // of each rule
    std::size_t copied = none;  // the text before this is handed out
    forEachWholeWord(text, group, [&](std::uint32_t rule, std::size_t pass, std::size_t at) {
        const Site site{rule, static_cast<std::uint32_t>(pass), at};
        std::optional<Site>& last = lastSite[rule];
        if (last && last->pass == site.pass && last->at + group[rule].from.size() + 1 == at) return;
        last = site;
        const std::size_t from = copied == none ? 0 : copied;
        out(text.substr(from, at - from));
        out(std::string_view(group[rule].to));
        copied = at + group[rule].from.size();
    });
    return copied;
}

// The room a rebuilt text gets at first: its replacements seldom make it much longer,
// and a longer one grows on.
std::size_t roomForRebuild(std::size_t size) { return size + size / 8; }

std::string replaceGroup(std::string text, std::span<const ReplaceRule> group) {
    std::string result;
    bool roomMade = false;
    const std::size_t rest = rebuildGroup(text, group, [&](std::string_view piece) {
        if (!roomMade) reserveLargeText(result, roomForRebuild(text.size()));
        roomMade = true;
        result.append(piece);
    });
    if (rest == none) return text;
    result.append(text, rest);
    return result;
}

// Makes the first rules of the list on the output: a group of `count` rules that cannot
// meet in one rebuild, or the first rule alone when count is 0. Returns how many it made.
std::size_t applyFirstRules(std::string& output, std::span<const ReplaceRule> rules, std::size_t count) {
    if (count > 0) {
        output = replaceGroup(std::move(output), rules.first(count));
        return count;
    }
    output = replaceDelimitedWord(std::move(output), rules[0].from, rules[0].to);
    return 1;
}

}  // namespace

// "#REPLACE" before the line's first apostrophe and its first double quote: inside a
// comment or a string it is ordinary text.
bool isReplaceDirective(std::string_view line) {
    std::size_t at = findIgnoringCase(line, "#REPLACE");
    return at != none && at < line.find('\'') && at < line.find('"');
}

// Only the passes that find something are run, on the occurrences of the word found once
// and kept up to date, so a rule costs about one search of the text however many pairs
// of delimiters there are; when the passes are independent, one rebuild of the text
// makes them all.
std::string replaceDelimitedWord(std::string text, std::string_view from, std::string_view to) {
    if (from.empty()) return text;
    const ReplaceRule rule{std::string(from), std::string(to)};
    if (passesAreIndependent(from, to)) return replaceGroup(std::move(text), {&rule, 1});
    Occurrences found;
    findOccurrences(text, from, 0, text.size(), found);
    for (std::size_t pass = nextPass(text, found, from.size(), 0); pass != none;
         pass = nextPass(text, found, from.size(), pass + 1))
        replaceSites(text, found, sitesOfPass(text, found, from.size(), pass), rule);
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
    for (std::span<const ReplaceRule> rules = run.replace.rules; !rules.empty();)
        rules = rules.subspan(applyFirstRules(output, rules, groupLength(rules)));
}

// The rules before the last group change the output in memory; the last group's rebuild
// goes to the file as it is made.
void writeWithReplaceRules(Run& run, AppendFile& file) {
    std::string& output = run.state.outputText;
    for (std::span<const ReplaceRule> rules = run.replace.rules; !rules.empty();) {
        const std::size_t count = groupLength(rules);
        if (count == rules.size()) {
            // Pieces are gathered into large writes, each a single call.
            constexpr std::size_t chunkBytes = std::size_t{1} << 20;
            std::string chunk;
            chunk.reserve(chunkBytes);
            const std::size_t rest = rebuildGroup(output, rules, [&](std::string_view piece) {
                chunk.append(piece);
                if (chunk.size() < chunkBytes) return;
                file.append(chunk);
                chunk.clear();
            });
            file.append(chunk);
            file.append(std::string_view(output).substr(rest == none ? 0 : rest));
            return;
        }
        rules = rules.subspan(applyFirstRules(output, rules, count));
    }
    file.append(output);
}

void forgetReplaceRules(Run& run) { run.replace.rules.clear(); }

// The opening line goes on through the other directive tests. Inside a PIO block the
// assembler reads "/* ... */" itself, as the SDK's assembler does.
void startBlockComment(Run& run) {
    if (run.pio.inBlock || !beginsWith(run.lineText, "/*")) return;
    run.replace.inBlockComment = true;
    run.replace.blockCommentLine = run.reading.lineNumber;
}

void reportUnclosedBlockComment(Run& run) {
    if (!run.replace.inBlockComment) return;
    const std::string line = std::to_string(run.replace.blockCommentLine);
    addWarning(run.diagnostics, run.state.sourcePath, run.replace.blockCommentLine,
               "block comment opened here is never closed");
    writeErrorLine(run.files.errorFile, "Warning: line " + line + ": block comment opened here is never closed");
}

bool writeBlockCommentLine(Run& run) {
    if (!run.replace.inBlockComment) return false;
    if (beginsWith(run.lineText, "*/")) run.replace.inBlockComment = false;
    run.lineText = "'" + run.lineText + "\r\n";
    flushLineText(run);
    return true;
}

}  // namespace corvane
