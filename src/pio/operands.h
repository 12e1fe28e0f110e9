// The words of a PIO line and the two number rules of its operands. Nothing here
// reports: text that is not a number reads as 0 or as the value of its leading digits.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The normal form: parenthesised groups become a space, commas become spaces, spaces
// are trimmed and collapsed, and the text is in lower case. Tabs are ordinary text. It is
// what the debug log shows of a line.
std::string normalizePioLine(std::string_view line);

// The text of a PIO line that is assembled: tabs as spaces, cut before its comment (the
// first "'", ";" or "//"), every "/* ... */" comment a space, without trailing spaces. A
// "/*" that the line does not close leaves inComment set, and the next line's text then
// begins after the first "*/". "jmp" glued to its condition («jmp!osre») is parted.
std::string pioTextOf(std::string_view line, bool& inComment);
// The same into `text`, whose room is kept.
void pioTextInto(std::string& text, std::string_view line, bool& inComment);
// The same for a line with no "/* ... */" comment open before it.
std::string pioTextOf(std::string_view line);

// A bracketed group is a value where the line expects one and a remark anywhere else; a
// delay holds its bracketed value.
enum class PioWordKind : std::uint8_t { Plain, Group, Delay };

// A piece of the text it was read from; a group or delay with its brackets. A line of
// many groups keeps many words, so a word takes 16 bytes.
struct PioWord {
    const char* start = nullptr;
    std::uint32_t length = 0;
    PioWordKind kind = PioWordKind::Plain;
    std::string_view text() const { return {start, length}; }
};

// The words of a line's text: spaces and commas separate them; "( ... )" (nested) and
// "[ ... ]" are one word each, also when glued to a neighbour. The words are pieces of
// the text, which must outlive them.
std::vector<PioWord> pioWordsOf(std::string_view text);

// Where the brackets opened in a text close, asked in ascending order of the openings:
// the ")" of a "(" counting nested pairs, the first "]" after a "["; npos when none does.
// A "(" is answered by a scan to its ")", which the reading of the words then passes by.
// From the first "(" that nothing closes on, one pass over the rest of the text answers
// every later "(", so that a line of unclosed brackets costs no more than its length.
struct BracketCloser {
    std::string_view text;
    std::size_t squareFrom = 0;                       // the "]" search last began here
    std::size_t nextSquare = std::string_view::npos;  // and found this
    bool squareSearched = false;
    std::size_t tableFrom = std::string_view::npos;   // the first "(" left open
    std::vector<std::size_t> roundTable;              // for the positions from tableFrom on
};

// Walks the words of a line's text, which must outlive it, in lower case; past the last
// word every request gives "". nextWord and peekWord pass over groups, which are remarks
// where a name is expected. The words are read as they are first asked for, so that a
// directive that reads two words of a long line does not take the rest of it apart, and
// each is put in lower case in the cursor's own room, which stays where it is when the
// cursor moves.
struct WordCursor {
    std::unique_ptr<char[]> lowered;
    std::size_t loweredRoom = 0;
    mutable std::vector<PioWord> words;  // the words read so far
    mutable std::size_t readAt = 0;      // where the reading goes on
    mutable BracketCloser closer;
    std::size_t next = 0;
};
WordCursor wordCursorOf(std::string_view text);
// Starts the cursor over on another text, in the room it has where that is large enough
// (a line then costs no allocation).
void restartCursor(WordCursor& cursor, std::string_view text);
// Lets go of the room a long line took, which is kept for no other line.
void letGoOfLongRoom(WordCursor& cursor);
std::string firstWord(WordCursor& cursor);
std::string nextWord(WordCursor& cursor);
std::string_view peekWord(const WordCursor& cursor);
// The word at `at`, reading the line as far as it; none past the last word. A word read
// before is taken where it stands, without a call: the readers ask for most words again.
std::optional<PioWord> readWordAt(const WordCursor& cursor, std::size_t at);
inline std::optional<PioWord> wordAt(const WordCursor& cursor, std::size_t at) {
    if (at < cursor.words.size()) return cursor.words[at];
    return readWordAt(cursor, at);
}
// Every word of the line.
const std::vector<PioWord>& allWords(const WordCursor& cursor);
// The position of the first word at or after `at` that is no group.
std::size_t wordOutsideGroups(const WordCursor& cursor, std::size_t at);

// The operand rule: "GP" pins, "&H" and "&B" forms, exponents, else the plain rule;
// the low 32 bits.
std::int32_t operandValue(std::string_view text);
// The plain integer rule: optional sign, then decimal, "$" hexadecimal or "%" binary.
// Both rules also read the SDK's "0x" hexadecimal and "0b" binary forms.
std::int64_t integerValue(std::string_view text);
// A whole word as a number in any form a value takes: an optional sign, then decimal
// digits (a fraction after "." is dropped; with an exponent the value is rounded, half to
// even), "0x", "$" or "&h" and hexadecimal digits, "0b", "%" or "&b" and binary digits, or
// "gp" and a pin's decimal digits; letter case is ignored. Nothing for any other word: a
// misspelt number («0b12», «0x1g», «.5», «&h», «-») is not read up to its first bad digit.
// A value beyond 64 bits reads as the largest 64-bit value, which no place takes.
std::optional<std::int64_t> numberValue(std::string_view word);
// True when the whole text is a "0x" or "0b" number, with an optional sign.
bool isSdkNumber(std::string_view text);
// True when the text is exactly the decimal form of its plain integer value.
bool isPlainNumber(std::string_view text);

// Upper-case hexadecimal without leading zeros ("0" for zero).
std::string upperHex(std::uint64_t value);
// The same, padded with "0" to at least the width.
std::string paddedHex(std::uint64_t value, std::size_t width);

// The name of a .program line: the text after the directive word, trimmed, then cut
// before its first "'", after that before its first ";" and then before its first "//".
std::string pioProgramNameOf(std::string_view line);

// The comment of a line: the text after its first "'", or the whole line when it has none.
std::string pioCommentOf(std::string_view line);

// "% lang {" opens a block of code for another language inside a PIO block, as the SDK's
// files hold C and Python helpers; a line that begins with "%}" closes it.
bool opensForeignCode(std::string_view line);
bool closesForeignCode(std::string_view line);

// «(GP5)», «(GP6,GP5)», «(GP8-GP5)»; empty with noHints.
std::string pinRangeHint(std::int64_t base, std::int64_t count, bool noHints);
// The value of a text of binary digits, low 32 bits.
std::int32_t binaryTextValue(std::string_view digits);

}  // namespace corvane
