// Pure text helpers shared by the whole system. Letter case is folded for ASCII letters
// only; "characters" are UTF-8 code points, and a byte that starts no valid sequence
// counts as one character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvane {

char lowerAscii(char c);
std::string toLowerAscii(std::string_view text);
std::string toUpperAscii(std::string_view text);

// Position of the first occurrence of key, letter case ignored; npos when absent.
std::size_t findIgnoringCase(std::string_view text, std::string_view key, std::size_t from = 0);
bool containsIgnoringCase(std::string_view text, std::string_view key);

// The text without its leading spaces (U+0020 only; tabs stay).
std::string_view withoutLeadingSpaces(std::string_view text);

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

// Reads the next line from text at pos; a line ends at CR, LF or CR LF, which are not
// part of it. False at the end; a line end at the very end starts no further line.
bool nextLine(std::string_view text, std::size_t& pos, std::string& line);

// The text without a UTF-8 byte-order mark at its start.
std::string_view withoutByteOrderMark(std::string_view text);

}  // namespace corvane
