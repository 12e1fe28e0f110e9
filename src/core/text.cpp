#include "core/text.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace corvane {

std::size_t validCharacterLength(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(i);
    std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 1) return 1;
    if (length == 0 || i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k)
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    std::uint32_t value = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) value = (value << 6) | (byte(i + k) & 0x3F);
    static const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < smallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    return length;
}

namespace {

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The first place from `from` to `last` that holds c; npos when there is none.
std::size_t nextPlaceOf(std::string_view text, char c, std::size_t from, std::size_t last) {
    if (from > last) return std::string_view::npos;
    const void* at = std::memchr(text.data() + from, c, last - from + 1);
    return at == nullptr ? std::string_view::npos : static_cast<std::size_t>(static_cast<const char*>(at) - text.data());
}

bool equalIgnoringCase(const char* text, std::string_view key) {
    for (std::size_t k = 0; k < key.size(); ++k)
        if (lowerAscii(text[k]) != lowerAscii(key[k])) return false;
    return true;
}

// Length of the valid UTF-8 sequence at text[i], or 1 for a byte that starts none.
std::size_t characterLength(std::string_view text, std::size_t i) {
    return std::max<std::size_t>(1, validCharacterLength(text, i));
}

}  // namespace

std::string toLowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = lowerAscii(c);
    return lower;
}

std::string toUpperAscii(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) c = upperAscii(c);
    return upper;
}

// A key whose first character has no letter case: memchr from one place of it to the next.
std::size_t findFromCaselessCharacter(std::string_view text, std::string_view key, std::size_t from,
                                      std::size_t last) {
    for (std::size_t at = nextPlaceOf(text, key[0], from, last); at != std::string_view::npos;
         at = nextPlaceOf(text, key[0], at + 1, last))
        if (equalIgnoringCase(text.data() + at + 1, key.substr(1))) return at;
    return std::string_view::npos;
}

// memchr finds the places of the key's first character, in each of its letter cases,
// within a window that doubles while it holds no match: a case that the text lacks is
// then searched for only as far as the match, not to the end of the text on every call.
std::size_t findIgnoringCase(std::string_view text, std::string_view key, std::size_t from) {
    constexpr std::size_t none = std::string_view::npos;
    constexpr std::size_t firstWindow = 256;
    if (key.empty()) return from <= text.size() ? from : none;
    if (key.size() > text.size()) return none;
    const std::size_t last = text.size() - key.size();  // the last place a match can start
    const char cases[2] = {lowerAscii(key[0]), upperAscii(key[0])};
    if (cases[0] == cases[1]) return findFromCaselessCharacter(text, key, from, last);
    for (std::size_t start = from, width = firstWindow; start <= last; start += width, width *= 2) {
        const std::size_t end = std::min(last, start + width - 1);
        std::size_t next[2] = {nextPlaceOf(text, cases[0], start, end), nextPlaceOf(text, cases[1], start, end)};
        for (;;) {
            const int k = next[0] <= next[1] ? 0 : 1;
            const std::size_t at = next[k];
            if (at == none) break;
            if (equalIgnoringCase(text.data() + at + 1, key.substr(1))) return at;
            next[k] = nextPlaceOf(text, cases[k], at + 1, end);
        }
    }
    return none;
}

bool containsIgnoringCase(std::string_view text, std::string_view key) {
    return findIgnoringCase(text, key) != std::string_view::npos;
}

std::string_view withoutLeadingSpaces(std::string_view text) {
    std::size_t start = text.find_first_not_of(' ');
    return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

std::string_view withoutOuterSpaces(std::string_view text) {
    text = withoutLeadingSpaces(text);
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

bool beginsWith(std::string_view text, std::string_view key) {
    std::string_view trimmed = withoutLeadingSpaces(text);
    return trimmed.size() >= key.size() && equalIgnoringCase(trimmed.data(), key);
}

std::string normalizeSpaces(std::string_view text) {
    std::string normal;
    normal.reserve(text.size());
    for (char c : text) {
        if (c == ' ' && (normal.empty() || normal.back() == ' ')) continue;
        normal.push_back(c);
    }
    if (!normal.empty() && normal.back() == ' ') normal.pop_back();
    return normal;
}

std::string wordOf(std::string_view text, int n) {
    std::size_t start = 0;
    for (int word = 1; word < n; ++word) {
        std::size_t space = text.find(' ', start);
        if (space == std::string_view::npos) return {};
        start = space + 1;
    }
    if (n < 1) return {};
    std::size_t end = text.find(' ', start);
    return std::string(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); i += characterLength(text, i)) ++count;
    return count;
}

std::string paddedTo(std::string text, std::size_t width) {
    std::size_t count = characterCount(text);
    if (count < width) text.append(width - count, ' ');
    return text;
}

std::string dropLastCharacters(std::string_view text, std::size_t n) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); i += characterLength(text, i)) starts.push_back(i);
    if (n >= starts.size()) return {};
    return std::string(text.substr(0, starts[starts.size() - n]));
}

namespace {

// The bytes of the word that are c, as their high bits: a byte of word ^ c*ones is zero
// exactly there. Only the lowest flagged byte is exact (a borrow may flag the bytes above
// it), which is all a search needs.
std::uint64_t bytesEqualTo(std::uint64_t word, unsigned char c) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
    const std::uint64_t x = word ^ (ones * c);
    return (x - ones) & ~x & highs;
}

// The same for every byte exactly: no carry crosses from one byte into the next.
std::uint64_t bytesExactlyEqualTo(std::uint64_t word, unsigned char c) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL, lows = 0x7F7F7F7F7F7F7F7FULL;
    const std::uint64_t x = word ^ (ones * c);
    return ~(((x & lows) + lows) | x | lows);
}

// The bytes of the word below its lowest flagged byte, as a mask.
std::uint64_t bytesBelowFirst(std::uint64_t flags) { return (flags & (~flags + 1)) - 1; }

// What is looked for in a line: a mark, and a pair of a character and a letter in either
// case; whether each stands before the line's end, and whether the last byte looked at
// was the pair's first character.
struct Marks {
    char mark, pairFirst, pairLetter;  // the letter in lower case
    bool markFound = false, pairFound = false;
    bool afterPairFirst = false;
};

// Notes the marks flagged in a block of bytes, below the block's first line end when
// there is one (`beforeEnd` masks the flags of the bytes before it). A pair is flagged at
// its letter.
void noteMarks(Marks* marks, std::uint64_t markFlags, std::uint64_t pairFlags, std::uint64_t beforeEnd) {
    marks->markFound = marks->markFound || (markFlags & beforeEnd) != 0;
    marks->pairFound = marks->pairFound || (pairFlags & beforeEnd) != 0;
}

// A letter's byte with bit 5 set equals the lower-case letter exactly for its two cases.
constexpr unsigned char caseBit = 0x20;

// The first CR or LF from pos on, or the text's end: sixteen bytes at a time where the
// processor compares them at once, then eight bytes at a time, the first match found
// from the flags of its block, the last few bytes one by one. (find_first_of would call
// memchr on the two line end characters for every character of the line.) With marks,
// it also tells which of them stand before that end, from the same blocks.
std::size_t lineEndFrom(std::string_view text, std::size_t pos, Marks* marks = nullptr) {
    std::size_t end = pos;
#if defined(__SSE2__)
    constexpr std::size_t vectorBytes = sizeof(__m128i);
    for (; text.size() - end >= vectorBytes; end += vectorBytes) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + end));
        auto flagsOf = [](__m128i in, char c) {
            return static_cast<std::uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(in, _mm_set1_epi8(c))));
        };
        const std::uint64_t found = flagsOf(bytes, '\r') | flagsOf(bytes, '\n');
        if (marks) {
            const std::uint64_t firsts = flagsOf(bytes, marks->pairFirst);
            const std::uint64_t letters =
                flagsOf(_mm_or_si128(bytes, _mm_set1_epi8(static_cast<char>(caseBit))), marks->pairLetter);
            const std::uint64_t pairs = ((firsts << 1) | std::uint64_t{marks->afterPairFirst}) & letters;
            marks->afterPairFirst = (firsts >> (vectorBytes - 1)) & 1;
            noteMarks(marks, flagsOf(bytes, marks->mark), pairs, found ? bytesBelowFirst(found) : ~0ULL);
        }
        if (found) return end + static_cast<std::size_t>(std::countr_zero(found));
    }
#endif
    constexpr std::size_t wordBytes = sizeof(std::uint64_t);
    constexpr std::uint64_t caseBits = 0x0101010101010101ULL * caseBit;
    for (std::uint64_t word; text.size() - end >= wordBytes; end += wordBytes) {
        std::memcpy(&word, text.data() + end, wordBytes);
        if (std::endian::native != std::endian::little) break;  // the flags' order is little-endian
        const std::uint64_t found = bytesEqualTo(word, '\r') | bytesEqualTo(word, '\n');
        // A borrow flags a byte only above a byte that is a match itself, which the mark
        // needs no more than the end; a pair needs both of its bytes exactly.
        if (marks) {
            const std::uint64_t firsts = bytesExactlyEqualTo(word, static_cast<unsigned char>(marks->pairFirst));
            const std::uint64_t letters =
                bytesExactlyEqualTo(word | caseBits, static_cast<unsigned char>(marks->pairLetter));
            const std::uint64_t pairs = ((firsts << 8) | (std::uint64_t{marks->afterPairFirst} << 7)) & letters;
            marks->afterPairFirst = firsts >> 63;
            noteMarks(marks, bytesEqualTo(word, static_cast<unsigned char>(marks->mark)), pairs,
                      found ? bytesBelowFirst(found) : ~0ULL);
        }
        if (found) return end + static_cast<std::size_t>(std::countr_zero(found)) / 8;
    }
    for (; end < text.size() && text[end] != '\r' && text[end] != '\n'; ++end) {
        if (!marks) continue;
        const bool letter = static_cast<char>(text[end] | caseBit) == marks->pairLetter;
        noteMarks(marks, text[end] == marks->mark, marks->afterPairFirst && letter, 1);
        marks->afterPairFirst = text[end] == marks->pairFirst;
    }
    return end;
}

// The line from pos to its end, and pos moved past the line end.
std::string_view takeLine(std::string_view text, std::size_t& pos, std::size_t end) {
    std::string_view line = text.substr(pos, end - pos);
    bool crLf = end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n';
    pos = end < text.size() ? end + (crLf ? 2 : 1) : end;
    return line;
}

}  // namespace

std::string_view lineAt(std::string_view text, std::size_t& pos) { return takeLine(text, pos, lineEndFrom(text, pos)); }

MarkedLine markedLineAt(std::string_view text, std::size_t& pos, char mark, char pairFirst, char pairLetter) {
    Marks marks{mark, pairFirst, lowerAscii(pairLetter)};
    const std::size_t end = lineEndFrom(text, pos, &marks);
    return {takeLine(text, pos, end), marks.markFound, marks.pairFound};
}

// The room for a comment mark and CR LF spares a long line a second copy when they are
// added.
void assignLine(std::string& line, std::string_view text) {
    constexpr std::size_t markAndLineEnd = 3;
    if (line.capacity() < text.size() + markAndLineEnd) line.reserve(text.size() + markAndLineEnd);
    line.assign(text);
}

bool nextLine(std::string_view text, std::size_t& pos, std::string& line) {
    if (pos >= text.size()) return false;
    assignLine(line, lineAt(text, pos));
    return true;
}

std::string_view withoutByteOrderMark(std::string_view text) {
    return text.substr(0, 3) == "\xEF\xBB\xBF" ? text.substr(3) : text;
}

int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    char lower = lowerAscii(c);
    if (lower >= 'a' && lower <= 'f') return lower - 'a' + 10;
    return 99;
}

DigitRun readDigits(std::string_view text, int base) {
    constexpr std::uint64_t int64Max = static_cast<std::uint64_t>(INT64_MAX);
    const auto wide = static_cast<std::uint64_t>(base);
    DigitRun run;
    for (; run.length < text.size(); ++run.length) {
        const int digit = digitValue(text[run.length]);
        if (digit >= base) break;
        const auto narrow = static_cast<std::uint64_t>(digit);
        if (!run.beyondInt64 && run.value > (int64Max - narrow) / wide) run.beyondInt64 = true;
        run.value = run.value * wide + narrow;  // wraps, as a 64-bit register would
    }
    return run;
}

LeadingInteger readLeadingInteger(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    LeadingInteger integer;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) integer.negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && (text[i] == '$' || text[i] == '%')) base = text[i++] == '$' ? 16 : 2;
    integer.magnitude = readDigits(text.substr(i), base);
    return integer;
}

}  // namespace corvane
