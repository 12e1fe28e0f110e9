// The words of a PIO line and the two number rules of its operands. Nothing here
// reports: text that is not a number reads as 0 or as the value of its leading digits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The normal form: parenthesised groups become a space, commas become spaces, spaces
// are trimmed and collapsed, and the text is in lower case. Tabs are ordinary text.
std::string normalizePioLine(std::string_view line);

// Walks the words of a normal form; past the last word every request gives "".
struct WordCursor {
    std::vector<std::string> words;
    std::size_t next = 0;
};
WordCursor wordCursorOf(std::string_view normal);
std::string firstWord(WordCursor& cursor);
std::string nextWord(WordCursor& cursor);

// Word 2 of the raw line once trimmed and collapsed, in its own letter case.
std::string directiveValueText(std::string_view rawLine);

// The operand rule: "GP" pins, "&H" and "&B" forms, exponents, else the plain rule;
// the low 32 bits.
std::int32_t operandValue(std::string_view text);
// The plain integer rule: optional sign, then decimal, "$" hexadecimal or "%" binary.
std::int64_t integerValue(std::string_view text);
// True when the text is exactly the decimal form of its plain integer value.
bool isPlainNumber(std::string_view text);

// Upper-case hexadecimal without leading zeros ("0" for zero).
std::string upperHex(std::uint64_t value);

// The name of a .program line: the text after the directive word, trimmed, then cut
// before its first "'" and after that before its first ";".
std::string pioProgramNameOf(std::string_view line);

// The comment of a line: the text after its first "'", or the whole line when it has none.
std::string pioCommentOf(std::string_view line);

// The line with its comment cut: the text before the first "'", without trailing spaces.
std::string withoutPioComment(std::string_view line);

// A line whose first ":" is its last character, once its comment is cut and its
// leading spaces dropped, is a label line (tabs stay part of the label).
bool isPioLabelLine(std::string_view cutLine);

// «(GP5)», «(GP6,GP5)», «(GP8-GP5)»; empty with noHints.
std::string pinRangeHint(std::int64_t base, std::int64_t count, bool noHints);
// The value of a text of binary digits, low 32 bits.
std::int32_t binaryTextValue(std::string_view digits);

}  // namespace corvane
