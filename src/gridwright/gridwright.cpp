/*
 * Turns the text of an array configuration into the text of a CSub. The header line fixes the
 * element type; after it, each token of the data lines becomes an Element that holds either its
 * bits or the reason it was refused. The first reason ends the conversion with an empty program,
 * so no partial output is returned. Once all lines are read, the bits are written as hexadecimal
 * words, bytes being packed four to a word before that.
 */
#include "gridwright/gridwright.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

#include "core/text.h"

namespace corvane::gridwright {
namespace {

enum class ElementType { Integer, Float, Byte };

struct Header {
    ElementType type = ElementType::Integer;
    std::string name;
};

// One number as stored: the word of an integer or float, the byte of a byte; or, with an
// error, the reason it cannot be stored.
struct Element {
    std::uint32_t bits = 0;
    std::string error;
};

// Beyond every range below, and small enough that no sum of digits overflows.
constexpr std::int64_t kTooLarge = std::int64_t{1} << 40;

// A run of separators counts as one, so "1,,2" gives two fields and no empty one. The fields are
// views into line and are valid only as long as its text is.
std::vector<std::string_view> fieldsOf(std::string_view line, std::string_view separators) {
    std::vector<std::string_view> fields;
    for (std::size_t start = 0; (start = line.find_first_not_of(separators, start)) != std::string_view::npos;) {
        // The last field has no separator behind it; min turns the npos of that search into the
        // end of the line.
        std::size_t end = std::min(line.find_first_of(separators, start), line.size());
        fields.push_back(line.substr(start, end - start));
        start = end;
    }
    return fields;
}

// The text must be digits of the base and nothing else; a value beyond every range is
// read as kTooLarge.
std::optional<std::int64_t> digitsValue(std::string_view digits, int base) {
    const DigitRun run = readDigits(digits, base);
    // Refuses an empty text, as left by a bare "&H" or "-", and one with a stray character: in
    // "12x" the run covers two of three characters.
    if (run.length == 0 || run.length != digits.size()) return std::nullopt;
    // A huge number is still a number: capped here, it fails the callers' range checks and is
    // reported as out of range, not as a bad number.
    if (run.beyondInt64 || run.value > static_cast<std::uint64_t>(kTooLarge)) return kTooLarge;
    return static_cast<std::int64_t>(run.value);
}

bool isPrefixedNumber(std::string_view token) {
    return token.starts_with('&') || token.starts_with('$') || token.starts_with('%');
}

// Decimal with an optional sign, or "&H"/"$" hexadecimal, or "&B"/"%" binary, which
// take no sign; none when the text is no such number.
std::optional<std::int64_t> integerValue(std::string_view token) {
    const std::string prefix = toLowerAscii(token.substr(0, 2));
    if (prefix == "&h") return digitsValue(token.substr(2), 16);
    if (prefix == "&b") return digitsValue(token.substr(2), 2);
    if (token.starts_with('$')) return digitsValue(token.substr(1), 16);
    if (token.starts_with('%')) return digitsValue(token.substr(1), 2);
    const bool negative = token.starts_with('-');
    // One sign at most is taken off, so "+-5" reaches digitsValue as "-5" and is refused there.
    if (negative || token.starts_with('+')) token.remove_prefix(1);
    std::optional<std::int64_t> value = digitsValue(token, 10);
    if (value && negative) *value = -*value;
    return value;
}

std::size_t skipDigits(std::string_view text, std::size_t i) {
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i;
}

// An optional sign, digits with an optional decimal point (at least one digit), and an
// optional exponent: the only float forms taken, so "inf" and "nan" are bad numbers.
bool isDecimalNumber(std::string_view token) {
    std::size_t i = token.starts_with('-') || token.starts_with('+') ? 1 : 0;
    std::size_t digitsStart = i;
    i = skipDigits(token, i);
    std::size_t digitCount = i - digitsStart;
    if (i < token.size() && token[i] == '.') {
        std::size_t fractionStart = ++i;
        i = skipDigits(token, i);
        digitCount += i - fractionStart;
    }
    // Digits on either side of the point will do: "5." and ".5" pass, "." does not.
    if (digitCount == 0) return false;
    if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
        ++i;
        if (i < token.size() && (token[i] == '-' || token[i] == '+')) ++i;
        std::size_t exponentStart = i;
        i = skipDigits(token, i);
        // An exponent needs a digit of its own, so "1e" and "1e+" are refused.
        if (i == exponentStart) return false;
    }
    return i == token.size();
}

Element badNumber(std::string_view token) { return {0, "bad number \"" + std::string(token) + "\""}; }

Element outOfRange(std::string_view token, std::string_view type) {
    return {0, "number out of range for " + std::string(type) + ": \"" + std::string(token) + "\""};
}

Element floatElement(std::string_view token) {
    float value = 0;
    if (isPrefixedNumber(token)) {
        std::optional<std::int64_t> integer = integerValue(token);
        if (!integer) return badNumber(token);
        // The prefixed forms take no sign, so the value cannot be negative and only the upper end
        // is checked.
        if (*integer > 0xFFFFFFFFLL) return outOfRange(token, "float");
        // Rounds to what a float can hold: &H1000001 is 16777217 and is stored as 16777216.
        value = static_cast<float>(*integer);
    } else {
        if (!isDecimalNumber(token)) return badNumber(token);
        // from_chars accepts a leading minus but no plus, so the plus is taken off first.
        std::string_view digits = token.starts_with('+') ? token.substr(1) : token;
        auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (failure == std::errc::result_out_of_range) return outOfRange(token, "float");
        if (failure != std::errc() || end != digits.data() + digits.size()) return badNumber(token);
    }
    // Keeps the float's bit pattern, not its rounded value: 1.0 is stored as 3F800000.
    return {std::bit_cast<std::uint32_t>(value), ""};
}

Element integerElement(std::string_view token, std::int64_t lowest, std::int64_t highest, std::string_view type) {
    std::optional<std::int64_t> value = integerValue(token);
    if (!value) return badNumber(token);
    if (*value < lowest || *value > highest) return outOfRange(token, type);
    // A byte of -1 converts to FFFFFFFF and is cut to FF. Without the mask its upper bits would
    // overwrite the neighbouring bytes when packedBytes combines them.
    const std::uint32_t mask = highest == 0xFF ? 0xFFu : 0xFFFFFFFFu;
    return {static_cast<std::uint32_t>(*value) & mask, ""};
}

Element elementOf(ElementType type, std::string_view token) {
    switch (type) {
        // The range joins the signed and unsigned 32-bit ranges, so -1 and 4294967295 both give
        // the word FFFFFFFF.
        case ElementType::Integer: return integerElement(token, -2147483648LL, 0xFFFFFFFFLL, "integer");
        case ElementType::Byte: return integerElement(token, -128, 0xFF, "byte");
        case ElementType::Float: return floatElement(token);
    }
    return badNumber(token);
}

// "*TYPE KIND NAME"; the reason when the line is not of that form.
std::string readHeader(std::string_view line, Header& header) {
    const std::vector<std::string_view> words =
        line.starts_with('*') ? fieldsOf(line.substr(1), " \t") : std::vector<std::string_view>{};
    // The asterisk must be the first character of the line; words after the third are ignored.
    if (words.size() < 3) return "line 1: expected \"*type kind name\"";
    const std::string type = toLowerAscii(words[0]);
    if (type == "integer") header.type = ElementType::Integer;
    else if (type == "float") header.type = ElementType::Float;
    else if (type == "byte") header.type = ElementType::Byte;
    else return "line 1: unknown type \"" + std::string(words[0]) + "\" (integer, float or byte)";
    header.name = std::string(words[2]);
    return "";
}

// Blanks may stand before the colon.
bool isOptionLine(std::string_view line) {
    std::size_t start = line.find_first_not_of(" \t");
    return start != std::string_view::npos && line[start] == ':';
}

// The word count is rounded up: five bytes 1 to 5 need (5 + 3) / 4 = 2 words and give 04030201 and
// 00000005.
std::vector<std::uint32_t> packedBytes(const std::vector<std::uint32_t>& bytes) {
    std::vector<std::uint32_t> words((bytes.size() + 3) / 4, 0);
    for (std::size_t i = 0; i < bytes.size(); ++i) words[i / 4] |= bytes[i] << (8 * (i % 4));
    return words;
}

std::string hexWord(std::uint32_t word) {
    // Eight digits and the terminating zero.
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08X", static_cast<unsigned>(word));
    return digits;
}

std::string programOf(const std::string& name, const std::vector<std::uint32_t>& words) {
    std::string program = "CSub " + name + "\r\n00000000\r\n";
    // A line ends after every eighth word and after the last one. When the last word is also an
    // eighth, the single condition still writes just one line end; with no words there are no data
    // lines.
    for (std::size_t i = 0; i < words.size(); ++i)
        program += hexWord(words[i]) + (i % 8 == 7 || i + 1 == words.size() ? "\r\n" : " ");
    return program + "End CSub\r\n";
}

Conversion failure(std::string reason) { return {"", std::move(reason)}; }

}  // namespace

Conversion convertConfiguration(std::string_view configuration) {
    const std::string_view text = withoutByteOrderMark(configuration);
    std::size_t pos = 0;
    std::string line;
    nextLine(text, pos, line);
    Header header;
    if (std::string reason = readHeader(line, header); !reason.empty()) return failure(reason);
    std::vector<std::uint32_t> elements;
    for (int number = 2; nextLine(text, pos, line); ++number) {
        if (isOptionLine(line)) continue;
        // Cuts the comment off before the line is split; without an apostrophe, find returns npos
        // and substr keeps the whole line.
        const std::string_view data = std::string_view(line).substr(0, line.find('\''));
        for (std::string_view token : fieldsOf(data, ", \t")) {
            Element element = elementOf(header.type, token);
            if (!element.error.empty()) return failure("line " + std::to_string(number) + ": " + element.error);
            elements.push_back(element.bits);
        }
    }
    return {programOf(header.name, header.type == ElementType::Byte ? packedBytes(elements) : elements), ""};
}

}  // namespace corvane::gridwright
