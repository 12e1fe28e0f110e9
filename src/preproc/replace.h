// #REPLACE rules over the finished output, and "/*" ... "*/" block comments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class AppendFile;
struct Run;

// The characters that may stand directly before and after a replaced word. Their order
// is the order in which the pairs are tried: the character after the word varies
// slowest, the one before it fastest.
inline constexpr std::string_view tokenDelimiters = " ,()-+/\\*<>=!:'$&^%\n\t\r\f\"";

struct ReplaceRule {
    std::string from;
    std::string to;
};

// The #REPLACE rules of the current reading and the block comment flag.
struct ReplaceState {
    std::vector<ReplaceRule> rules;  // in order of registration; none with an empty from
    bool inBlockComment = false;     // read by the library directives
    std::int64_t blockCommentLine = 0;  // the source line that opened it
};

// "#REPLACE" stands in the line before its first apostrophe and its first double quote.
bool isReplaceDirective(std::string_view line);
// True when the line is a #REPLACE directive, which takes no further test.
bool takeReplaceDirective(Run& run);
// Every rule over the output, one after another, each on the result of the one before; a
// run of rules that cannot meet is made in one rebuild.
void applyReplaceRules(Run& run);
// Appends to the file what applyReplaceRules would leave as the output. Its last rebuild
// is written as it is made, never held as a second text of the output's size; the
// output itself is left with the rules before it made.
void writeWithReplaceRules(Run& run, AppendFile& file);
// The next reading registers every rule again.
void forgetReplaceRules(Run& run);

// One rule over a text. For each ordered pair of delimiters (b, e), one after another and
// each on the result of the one before, every b + from + e (letter case ignored, found
// left to right without overlap) becomes b + to + e.
std::string replaceDelimitedWord(std::string text, std::string_view from, std::string_view to);

void startBlockComment(Run& run);
// At the end of the source: a block comment still open is kept (the rest of the source
// stays commented out, as a user may mean it), with a warning for editors and in the report.
void reportUnclosedBlockComment(Run& run);
// Writes the line as a comment while a block comment is open; false otherwise.
bool writeBlockCommentLine(Run& run);

}  // namespace corvane
