#include "pio/operands.h"

#include <cmath>
#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <stdexcept>
#include <optional>

#include "core/text.h"
#include "pio/expressions.h"

namespace corvane {
namespace {

// Collapses runs of spaces without trimming.
std::string collapseSpaces(std::string_view text) {
    std::string collapsed;
    collapsed.reserve(text.size());
    for (char c : text)
        if (c != ' ' || collapsed.empty() || collapsed.back() != ' ') collapsed.push_back(c);
    return collapsed;
}

// A decimal floating-point number at the start of the text (after white space), with
// "." as the decimal mark whatever the locale; 0 when there is none.
double leadingDecimalNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    std::string number;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) number.push_back(text[i++]);
    auto digits = [&] {
        bool any = false;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, any = true) number.push_back(text[i]);
        return any;
    };
    bool whole = digits();
    bool fraction = false;
    if (i < text.size() && text[i] == '.') {
        number.push_back(text[i++]);
        fraction = digits();
    }
    if (!whole && !fraction) return 0;
    std::size_t mantissaEnd = number.size();
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        number.push_back('e');
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) number.push_back(text[i++]);
        if (!digits()) number.resize(mantissaEnd);
    }
    if (number.front() == '+') number.erase(0, 1);  // from_chars takes no "+"
    double value = 0;
    std::from_chars(number.data(), number.data() + number.size(), value);
    return value;
}

std::int32_t low32(std::int64_t value) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(value)); }

std::size_t closingSquare(BracketCloser& closer, std::size_t at) {
    constexpr std::size_t none = std::string_view::npos;
    const bool known = closer.squareSearched && at >= closer.squareFrom &&
                       (closer.nextSquare == none || at < closer.nextSquare);
    if (!known) {
        closer.squareFrom = at + 1;
        closer.nextSquare = closer.text.find(']', at + 1);
        closer.squareSearched = true;
    }
    return closer.nextSquare;
}

void tabulateRoundFrom(BracketCloser& closer, std::size_t from) {
    const std::string_view text = closer.text;
    closer.tableFrom = from;
    closer.roundTable.assign(text.size() - from, std::string_view::npos);
    std::vector<std::size_t> open;
    for (std::size_t at = from; at < text.size(); ++at) {
        if (text[at] == '(') open.push_back(at);
        else if (text[at] == ')' && !open.empty()) {
            closer.roundTable[open.back() - from] = at;
            open.pop_back();
        }
    }
}

std::size_t closingRound(BracketCloser& closer, std::size_t at) {
    if (at >= closer.tableFrom) return closer.roundTable[at - closer.tableFrom];
    std::size_t depth = 0;
    for (std::size_t i = at; i < closer.text.size(); ++i) {
        if (closer.text[i] == '(') ++depth;
        else if (closer.text[i] == ')' && --depth == 0) return i;
    }
    tabulateRoundFrom(closer, at);
    return closer.roundTable[0];
}

bool isWordSeparator(char c) { return c == ' ' || c == ',' || c == '\t'; }

// The word at or after `at`, which moves past it; none at the end of the text.
std::optional<PioWord> readPioWord(BracketCloser& closer, std::size_t& at) {
    const std::string_view text = closer.text;
    while (at < text.size() && isWordSeparator(text[at])) ++at;
    if (at >= text.size()) return std::nullopt;
    std::size_t end = std::string_view::npos;
    PioWordKind kind = text[at] == '(' ? PioWordKind::Group : PioWordKind::Delay;
    if (text[at] == '(') end = closingRound(closer, at);
    if (text[at] == '[') end = closingSquare(closer, at);
    if (end == std::string_view::npos) {  // a plain word, up to a separator or a bracket
        kind = PioWordKind::Plain;
        end = at;
        while (end + 1 < text.size() && !isWordSeparator(text[end + 1]) && text[end + 1] != '(' && text[end + 1] != '[')
            ++end;
    }
    const PioWord word{text.data() + at, static_cast<std::uint32_t>(end - at + 1), kind};
    at = end + 1;
    return word;
}

// The words from `at` on, counted first: the list of a line of many groups takes its
// room once.
void readWordsFrom(BracketCloser& closer, std::size_t at, std::vector<PioWord>& words) {
    BracketCloser counting = closer;
    std::size_t count = 0;
    for (std::size_t from = at; readPioWord(counting, from);) ++count;
    words.reserve(words.size() + count);
    while (std::optional<PioWord> word = readPioWord(closer, at)) words.push_back(*word);
}

// Word lengths are kept in 32 bits.
BracketCloser closerOf(std::string_view text) {
    if (text.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("A PIO line is longer than 4 GiB");
    BracketCloser closer;
    closer.text = text;
    return closer;
}

// Where a "0x" or "0b" number as the SDK writes it starts, after optional white space and
// sign: its base and digits, or nothing for any other text.
struct SdkNumber {
    bool negative = false;
    int base = 0;
    std::string_view digits;  // the rest of the text after the prefix
};

std::optional<SdkNumber> sdkNumberOf(std::string_view text) {
    std::size_t at = firstNonBlank(text);
    if (at == std::string_view::npos) return std::nullopt;
    SdkNumber number;
    number.negative = text[at] == '-';
    if (text[at] == '-' || text[at] == '+') ++at;
    if (at + 1 >= text.size() || text[at] != '0') return std::nullopt;
    const char form = text[at + 1];
    number.base = (form == 'x' || form == 'X') ? 16 : (form == 'b' || form == 'B') ? 2 : 0;
    number.digits = text.substr(at + 2);
    if (number.base == 0 || readDigits(number.digits, number.base).length == 0) return std::nullopt;
    return number;
}

// Its value, read up to the last digit.
std::optional<std::int64_t> sdkNumberValue(std::string_view text) {
    std::optional<SdkNumber> number = sdkNumberOf(text);
    if (!number) return std::nullopt;
    const std::uint64_t value = readDigits(number->digits, number->base).value;
    return static_cast<std::int64_t>(number->negative ? 0 - value : value);
}

// A "$" hexadecimal number, after optional white space and sign.
bool isDollarHex(std::string_view text) {
    std::size_t at = firstNonBlank(text);
    if (at != std::string_view::npos && (text[at] == '-' || text[at] == '+')) ++at;
    return at < text.size() && text[at] == '$';
}

// Tabs separate the words of a PIO line as spaces do.
std::string tabsAsSpaces(std::string_view line) {
    std::string text(line);
    std::replace(text.begin(), text.end(), '\t', ' ');
    return text;
}

// Each match of the text as it was, left to right, none overlapping.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    std::string result;
    std::size_t copied = 0;
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += from.size()) {
        result.append(text, copied, at - copied).append(to);
        copied = at + from.size();
    }
    if (copied == 0) return;
    text = std::move(result.append(text, copied));
}

// Each stretch from the first "(" to the first ")" becomes a space, again and again while
// the first ")" left lies after the first "(" left. The space is neither, and no bracket
// stands before a stretch, so the next stretch is the first of the rest: one walk from
// the left takes them all, instead of a search and a copy of the line per stretch.
std::string withoutGroups(std::string_view line) {
    std::string text;
    text.reserve(line.size());
    std::size_t start = 0;
    for (;;) {
        const std::size_t open = line.find('(', start), close = line.find(')', start);
        if (open == std::string_view::npos || close == std::string_view::npos || close < open) break;
        text.append(line.substr(start, open - start)).push_back(' ');
        start = close + 1;
    }
    text.append(line.substr(start));
    return text;
}

}  // namespace

std::string normalizePioLine(std::string_view line) {
    std::string normal = normalizeSpaces(withoutGroups(line));
    for (char& c : normal)
        if (c == ',') c = ' ';
    return toLowerAscii(collapseSpaces(normal));
}

namespace {

// «jmp!osre» and «jmp~x»: the SDK's assembler reads the condition glued to the mnemonic.
void partGluedJmp(std::string& text) {
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos || text.size() < start + 4) return;
    if (toLowerAscii(std::string_view(text).substr(start, 3)) == "jmp" && (text[start + 3] == '!' || text[start + 3] == '~'))
        text.insert(start + 3, 1, ' ');
}

// What a byte is to the text of a PIO line: the first character of a comment mark, a
// tab, or neither; one look-up a byte.
enum ByteKind : unsigned char { PlainByte, MarkByte, TabByte };
constexpr std::array<ByteKind, 256> byteKinds = [] {
    std::array<ByteKind, 256> kinds{};
    kinds['\''] = kinds[';'] = kinds['/'] = MarkByte;
    kinds['\t'] = TabByte;
    return kinds;
}();

// The first comment mark from `at` on: an apostrophe, a semicolon, "//" or "/*"; npos
// when there is none. One pass over the line, rather than a search for each mark, which
// also tells whether a tab stands before the mark.
std::size_t commentMarkFrom(std::string_view line, std::size_t at, bool& tabSeen) {
    for (; at < line.size(); ++at) {
        const ByteKind kind = byteKinds[static_cast<unsigned char>(line[at])];
        if (kind == PlainByte) continue;
        if (kind == TabByte) {
            tabSeen = true;
            continue;
        }
        if (line[at] != '/' || (at + 1 < line.size() && (line[at + 1] == '/' || line[at + 1] == '*'))) return at;
    }
    return std::string_view::npos;
}

// Tabs separate the words as spaces do.
void appendWithSpacesForTabs(std::string& text, std::string_view piece, bool tabSeen) {
    const std::size_t from = text.size();
    text.append(piece);
    if (tabSeen) std::replace(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), '\t', ' ');
}

}  // namespace

std::string pioTextOf(std::string_view line, bool& inComment) {
    std::string text;
    pioTextInto(text, line, inComment);
    return text;
}

void pioTextInto(std::string& text, std::string_view line, bool& inComment) {
    text.clear();
    text.reserve(line.size());
    for (std::size_t at = 0; at < line.size();) {
        if (inComment) {
            const std::size_t close = line.find("*/", at);
            if (close == std::string_view::npos) break;
            inComment = false;
            text.push_back(' ');
            at = close + 2;
            continue;
        }
        bool tabSeen = false;
        const std::size_t mark = commentMarkFrom(line, at, tabSeen);
        appendWithSpacesForTabs(text, line.substr(at, mark == std::string_view::npos ? std::string_view::npos : mark - at),
                                tabSeen);
        if (mark == std::string_view::npos || line[mark] != '/' || line[mark + 1] != '*') break;  // the rest is a remark
        inComment = true;
        at = mark + 2;
    }
    text.erase(text.find_last_not_of(' ') + 1);
    partGluedJmp(text);
}

std::string pioTextOf(std::string_view line) {
    bool inComment = false;
    return pioTextOf(line, inComment);
}

std::vector<PioWord> pioWordsOf(std::string_view text) {
    BracketCloser closer = closerOf(text);
    std::vector<PioWord> words;
    readWordsFrom(closer, 0, words);
    return words;
}

constexpr std::size_t wordsOfMostLines = 16;
// The most room a cursor keeps for the next line.
constexpr std::size_t keptLoweredRoom = 4096;
constexpr std::size_t keptWords = 256;

WordCursor wordCursorOf(std::string_view text) {
    WordCursor cursor;
    restartCursor(cursor, text);
    return cursor;
}

// The room for the lower-case words is taken whole but not written: only the pages of the
// words read are ever touched.
void restartCursor(WordCursor& cursor, std::string_view text) {
    cursor.closer = closerOf(text);
    if (!cursor.lowered || cursor.loweredRoom < text.size()) {
        cursor.lowered.reset();  // let go before the new room is taken
        cursor.lowered.reset(new char[text.size()]);
        cursor.loweredRoom = text.size();
    }
    cursor.words.clear();
    // Room for the words of most lines at once, rather than a copy at each doubling.
    cursor.words.reserve(std::min(text.size() / 2 + 1, wordsOfMostLines));
    cursor.readAt = 0;
    cursor.next = 0;
}

void letGoOfLongRoom(WordCursor& cursor) {
    if (cursor.loweredRoom > keptLoweredRoom) {
        cursor.lowered.reset();
        cursor.loweredRoom = 0;
    }
    if (cursor.words.capacity() > keptWords) std::vector<PioWord>().swap(cursor.words);
    cursor.closer = BracketCloser{};
}

namespace {

// The word in lower case, in the cursor's room at the place it has in the text.
PioWord loweredWord(const WordCursor& cursor, PioWord word) {
    char* lowered = cursor.lowered.get() + (word.start - cursor.closer.text.data());
    std::transform(word.start, word.start + word.length, lowered, lowerAscii);
    word.start = lowered;
    return word;
}

}  // namespace

std::optional<PioWord> readWordAt(const WordCursor& cursor, std::size_t at) {
    while (at >= cursor.words.size()) {
        std::optional<PioWord> word = readPioWord(cursor.closer, cursor.readAt);
        if (!word) return std::nullopt;
        cursor.words.push_back(loweredWord(cursor, *word));
    }
    return cursor.words[at];
}

const std::vector<PioWord>& allWords(const WordCursor& cursor) {
    const std::size_t read = cursor.words.size();
    readWordsFrom(cursor.closer, cursor.readAt, cursor.words);
    cursor.readAt = cursor.closer.text.size();
    for (std::size_t i = read; i < cursor.words.size(); ++i) cursor.words[i] = loweredWord(cursor, cursor.words[i]);
    return cursor.words;
}

std::string firstWord(WordCursor& cursor) {
    cursor.next = 0;
    return nextWord(cursor);
}

std::size_t wordOutsideGroups(const WordCursor& cursor, std::size_t at) {
    for (std::optional<PioWord> word; (word = wordAt(cursor, at)) && word->kind == PioWordKind::Group;) ++at;
    return at;
}

std::string nextWord(WordCursor& cursor) {
    cursor.next = wordOutsideGroups(cursor, cursor.next);
    const std::optional<PioWord> word = wordAt(cursor, cursor.next);
    if (!word) return {};
    ++cursor.next;
    return std::string(word->text());
}

std::string_view peekWord(const WordCursor& cursor) {
    const std::optional<PioWord> word = wordAt(cursor, wordOutsideGroups(cursor, cursor.next));
    return word ? word->text() : std::string_view();
}

// The value wraps silently, as a 64-bit register would.
std::int64_t integerValue(std::string_view text) {
    if (std::optional<std::int64_t> sdk = sdkNumberValue(text)) return *sdk;
    const LeadingInteger integer = readLeadingInteger(text);
    const std::uint64_t value = integer.magnitude.value;
    return static_cast<std::int64_t>(integer.negative ? 0 - value : value);
}

std::int32_t operandValue(std::string_view text) {
    std::string upper = toUpperAscii(text);
    if (upper.rfind("GP", 0) == 0) upper.erase(0, 2);
    if (upper.rfind("&H", 0) == 0) {
        replaceAll(upper, "&H", "$");
        return low32(integerValue(upper));
    }
    if (upper.rfind("&B", 0) == 0) {
        replaceAll(upper, "&B", "%");
        return low32(integerValue(upper));
    }
    // Hexadecimal before the exponent, so that neither «0x1E» nor «$1E» reads as 1E.
    if (std::optional<std::int64_t> sdk = sdkNumberValue(upper)) return low32(*sdk);
    if (isDollarHex(upper)) return low32(integerValue(upper));
    if (upper.find('E') != std::string::npos) {
        double rounded = std::nearbyint(leadingDecimalNumber(upper));  // halfway goes to even
        if (!(std::fabs(rounded) < 9.2e18)) return 0;
        return low32(static_cast<std::int64_t>(rounded));
    }
    return low32(integerValue(upper));
}

namespace {

bool startsWithLetters(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (lowerAscii(text[i]) != prefix[i]) return false;
    return true;
}

std::uint64_t clampedMagnitude(const DigitRun& run) {
    return run.beyondInt64 ? static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) : run.value;
}

// The rest of a decimal number after its whole digits: a fraction, an exponent, both or
// neither, and nothing else. With an exponent the whole text is read as a decimal
// floating-point number and rounded.
std::optional<std::uint64_t> decimalWithTail(std::string_view text, const DigitRun& whole) {
    std::size_t at = whole.length;
    if (at < text.size() && text[at] == '.') at += 1 + readDigits(text.substr(at + 1), 10).length;
    if (at == text.size()) return clampedMagnitude(whole);
    if (text[at] != 'e' && text[at] != 'E') return std::nullopt;
    std::size_t digits = at + 1;
    if (digits < text.size() && (text[digits] == '+' || text[digits] == '-')) ++digits;
    const std::size_t exponentLength = readDigits(text.substr(digits), 10).length;
    if (exponentLength == 0 || digits + exponentLength != text.size()) return std::nullopt;
    const double rounded = std::nearbyint(leadingDecimalNumber(text));  // halfway goes to even
    constexpr double beyondInt64 = 9.2e18;
    if (!(rounded < beyondInt64)) return static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return static_cast<std::uint64_t>(rounded);
}

std::optional<std::uint64_t> unsignedNumberValue(std::string_view word) {
    struct Form {
        std::string_view prefix;
        int base;
    };
    static constexpr Form forms[] = {{"0x", 16}, {"&h", 16}, {"$", 16}, {"0b", 2}, {"&b", 2}, {"%", 2}, {"gp", 10}};
    for (const Form& form : forms) {
        if (!startsWithLetters(word, form.prefix)) continue;
        const std::string_view digits = word.substr(form.prefix.size());
        const DigitRun run = readDigits(digits, form.base);
        if (run.length == 0 || run.length != digits.size()) return std::nullopt;
        return clampedMagnitude(run);
    }
    const DigitRun whole = readDigits(word, 10);
    if (whole.length == 0) return std::nullopt;
    return decimalWithTail(word, whole);
}

}  // namespace

std::optional<std::int64_t> numberValue(std::string_view word) {
    const bool negative = word.starts_with('-');
    if (negative || word.starts_with('+')) word.remove_prefix(1);
    const std::optional<std::uint64_t> magnitude = unsignedNumberValue(word);
    if (!magnitude) return std::nullopt;
    const auto value = static_cast<std::int64_t>(*magnitude);  // at most INT64_MAX
    return negative ? -value : value;
}

bool isSdkNumber(std::string_view text) {
    std::optional<SdkNumber> number = sdkNumberOf(text);
    return number && text.front() != ' ' && text.front() != '\t' &&
           readDigits(number->digits, number->base).length == number->digits.size();
}

bool isPlainNumber(std::string_view text) { return text == std::to_string(integerValue(text)); }

std::string upperHex(std::uint64_t value) {
    constexpr std::string_view digits = "0123456789ABCDEF";
    char text[16];
    char* start = text + sizeof text;
    do {
        *--start = digits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    return std::string(start, text + sizeof text);
}

std::string paddedHex(std::uint64_t value, std::size_t width) {
    std::string text = upperHex(value);
    if (text.size() < width) text.insert(0, width - text.size(), '0');
    return text;
}

// Read from the line itself, a tab counting as a space: the name is copied once.
std::string pioProgramNameOf(std::string_view line) {
    constexpr std::size_t directiveLength = std::string_view(".program").size();
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    std::size_t start = 0, end = line.size();
    while (start < end && blank(line[start])) ++start;
    start = std::min(start + directiveLength, end);
    while (start < end && blank(line[start])) ++start;
    while (end > start && blank(line[end - 1])) --end;
    std::string_view name = line.substr(start, end - start);
    name = name.substr(0, name.find('\''));
    name = name.substr(0, name.find(';'));
    name = name.substr(0, name.find("/*"));
    return tabsAsSpaces(name.substr(0, name.find("//")));
}

std::string pioCommentOf(std::string_view line) {
    std::size_t apostrophe = line.find('\'');
    return std::string(apostrophe == std::string_view::npos ? line : line.substr(apostrophe + 1));
}

namespace {

std::string_view withoutLeadingBlanks(std::string_view text) {
    const std::size_t start = firstNonBlank(text);
    return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

}  // namespace

bool opensForeignCode(std::string_view line) {
    std::string_view text = withoutLeadingBlanks(line);
    if (!text.starts_with('%')) return false;
    text = withoutLeadingBlanks(text.substr(1));
    std::size_t name = 0;
    while (name < text.size() && (isNameCharacter(text[name]) || text[name] == '-'))
        ++name;
    return name > 0 && withoutLeadingBlanks(text.substr(name)).starts_with('{');
}

bool closesForeignCode(std::string_view line) { return withoutLeadingBlanks(line).starts_with("%}"); }

std::string pinRangeHint(std::int64_t base, std::int64_t count, bool noHints) {
    if (noHints) return {};
    auto pin = [](std::int64_t n) { return "GP" + std::to_string(n); };
    std::string pins;
    if (count == 1) pins = pin(base);
    else if (count == 2) pins = pin(base + 1) + "," + pin(base);
    else if (count != 0) pins = pin(base + count - 1) + "-" + pin(base);
    return "(" + pins + ")";
}

std::int32_t binaryTextValue(std::string_view digits) {
    std::uint32_t value = 0;
    for (char c : digits) value = value * 2 + ((c >= '0' && c <= '9') ? static_cast<std::uint32_t>(c - '0') : 0);
    return static_cast<std::int32_t>(value);
}

}  // namespace corvane
