// Pure text helpers shared by the whole system. Letter case is folded for ASCII letters
// only; "characters" are UTF-8 code points, and a byte that starts no valid sequence
// counts as one character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvane {

inline char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
std::string toLowerAscii(std::string_view text);
std::string toUpperAscii(std::string_view text);
// The length of the valid UTF-8 character that starts at byte i, or 0 when none does
// (a stray or truncated sequence, an overlong form, a surrogate, beyond U+10FFFF).
std::size_t validCharacterLength(std::string_view text, std::size_t i);

// Position of the first occurrence of key, letter case ignored; npos when absent.
std::size_t findIgnoringCase(std::string_view text, std::string_view key, std::size_t from = 0);
bool containsIgnoringCase(std::string_view text, std::string_view key);

// The text without its leading spaces (U+0020 only; tabs stay).
std::string_view withoutLeadingSpaces(std::string_view text);
// The place of the first space or tab, and of the first other character; npos when there
// is none. (find_first_of(" \t") would call memchr on the pair for every character.)
inline bool isSpaceOrTab(char c) { return c == ' ' || c == '\t'; }
inline std::size_t firstBlank(std::string_view text) {
    for (std::size_t at = 0; at < text.size(); ++at)
        if (isSpaceOrTab(text[at])) return at;
    return std::string_view::npos;
}
inline std::size_t firstNonBlank(std::string_view text) {
    for (std::size_t at = 0; at < text.size(); ++at)
        if (!isSpaceOrTab(text[at])) return at;
    return std::string_view::npos;
}
// The text without its leading and trailing spaces (U+0020 only).
std::string_view withoutOuterSpaces(std::string_view text);

// The directive test: after the leading spaces the text begins with key, case ignored.
bool beginsWith(std::string_view text, std::string_view key);

// Drops leading and trailing spaces and collapses every run of spaces into one.
std::string normalizeSpaces(std::string_view text);

// The n-th word (from 1) of the text split at every single space; empty past the end.
std::string wordOf(std::string_view text, int n);

std::size_t characterCount(std::string_view text);
// The text with spaces on the right up to width characters; a longer text stays whole.
std::string paddedTo(std::string text, std::size_t width);

// The text with its last n characters removed (all of it when it has fewer).
std::string dropLastCharacters(std::string_view text, std::size_t n);

// The line at pos, which must be inside the text; a line ends at CR, LF or CR LF, which
// are not part of it, and pos moves past its end.
std::string_view lineAt(std::string_view text, std::size_t& pos);
// The line at pos as lineAt takes it, whether it holds the mark, and whether it holds
// pairFirst followed by pairLetter in either letter case (whether it can hold a word that
// begins so), which the search for its end looks for in the same pass over its bytes.
struct MarkedLine {
    std::string_view text;
    bool hasMark = false;
    bool hasPair = false;
};
MarkedLine markedLineAt(std::string_view text, std::size_t& pos, char mark, char pairFirst, char pairLetter);
// Puts text into line with room for a comment mark and a line end to be added, which
// then cost no copy.
void assignLine(std::string& line, std::string_view text);
// Reads the next line from text at pos into line, as assignLine does;
// false at the end. A line end at the very end starts no further line.
bool nextLine(std::string_view text, std::size_t& pos, std::string& line);

// The text without a UTF-8 byte-order mark at its start.
std::string_view withoutByteOrderMark(std::string_view text);

// Hands every CR LF terminated piece of the text, its CR LF included, to take, in order;
// returns where the unterminated rest begins.
template <class Take>
std::size_t forEachCrLfPiece(std::string_view text, Take take) {
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string_view::npos; start = end + 2)
        take(text.substr(start, end + 2 - start));
    return start;
}

// Hands every line of a CR LF separated text to take, without its CR LF. A final CR LF
// starts no further line; a text without any CR LF, the empty one too, is one line.
template <class Take>
void forEachCrLfLine(std::string_view text, Take take) {
    const std::size_t rest =
        forEachCrLfPiece(text, [&](std::string_view piece) { take(piece.substr(0, piece.size() - 2)); });
    if (rest < text.size() || rest == 0) take(text.substr(rest));
}

// The value of c as a digit of the bases up to 16, either letter case; 99 for any other
// character, which no base takes.
int digitValue(char c);

// The digits of a base at the start of a text.
struct DigitRun {
    std::size_t length = 0;    // how many there are
    std::uint64_t value = 0;   // their value, modulo 2^64
    bool beyondInt64 = false;  // the value itself is larger than INT64_MAX
};
DigitRun readDigits(std::string_view text, int base);

// The plain integer form at the start of a text: spaces and tabs skipped, an optional
// sign, then decimal digits, or "$" and hexadecimal or "%" and binary digits. Reading
// stops at the first character that does not fit; no digits read as 0.
struct LeadingInteger {
    bool negative = false;
    DigitRun magnitude;
};
LeadingInteger readLeadingInteger(std::string_view text);

}  // namespace corvane
