#include "pio/operands.h"

#include <cmath>
#include <charconv>

#include "core/text.h"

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

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
}

}  // namespace

std::string normalizePioLine(std::string_view line) {
    std::string text(line);
    for (;;) {
        std::size_t open = text.find('('), close = text.find(')');
        if (open == std::string::npos || close == std::string::npos || close < open) break;
        text.replace(open, close - open + 1, " ");
    }
    std::string normal = normalizeSpaces(text);
    for (char& c : normal)
        if (c == ',') c = ' ';
    return toLowerAscii(collapseSpaces(normal));
}

WordCursor wordCursorOf(std::string_view normal) {
    WordCursor cursor;
    std::size_t start = 0;
    for (std::size_t space; (space = normal.find(' ', start)) != std::string_view::npos; start = space + 1)
        cursor.words.emplace_back(normal.substr(start, space - start));
    cursor.words.emplace_back(normal.substr(start));
    return cursor;
}

std::string firstWord(WordCursor& cursor) {
    cursor.next = 0;
    return nextWord(cursor);
}

std::string nextWord(WordCursor& cursor) {
    if (cursor.next >= cursor.words.size()) return {};
    return cursor.words[cursor.next++];
}

std::string directiveValueText(std::string_view rawLine) { return wordOf(normalizeSpaces(rawLine), 2); }

// The value wraps silently, as a 64-bit register would.
std::int64_t integerValue(std::string_view text) {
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
    if (upper.find('E') != std::string::npos) {
        double rounded = std::nearbyint(leadingDecimalNumber(upper));  // halfway goes to even
        if (!(std::fabs(rounded) < 9.2e18)) return 0;
        return low32(static_cast<std::int64_t>(rounded));
    }
    return low32(integerValue(upper));
}

bool isPlainNumber(std::string_view text) { return text == std::to_string(integerValue(text)); }

std::string upperHex(std::uint64_t value) {
    const char* const digits = "0123456789ABCDEF";
    std::string text;
    do {
        text.insert(text.begin(), digits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    return text;
}

std::string pioProgramNameOf(std::string_view line) {
    std::string_view rest = withoutLeadingSpaces(line);
    rest = rest.size() > 8 ? rest.substr(8) : std::string_view();
    std::size_t start = rest.find_first_not_of(' ');
    std::size_t end = rest.find_last_not_of(' ');
    std::string name = start == std::string_view::npos ? std::string() : std::string(rest.substr(start, end - start + 1));
    name = name.substr(0, name.find('\''));
    return name.substr(0, name.find(';'));
}

std::string pioCommentOf(std::string_view line) {
    std::size_t apostrophe = line.find('\'');
    return std::string(apostrophe == std::string_view::npos ? line : line.substr(apostrophe + 1));
}

std::string withoutPioComment(std::string_view line) {
    std::string cut(line.substr(0, line.find('\'')));
    cut.erase(cut.find_last_not_of(' ') + 1);
    return cut;
}

bool isPioLabelLine(std::string_view cutLine) {
    std::string_view text = withoutLeadingSpaces(cutLine);
    return !text.empty() && text.find(':') == text.size() - 1;
}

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
