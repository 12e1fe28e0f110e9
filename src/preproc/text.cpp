/*
 * Folds, searches, splits and measures text held as UTF-8 bytes. Searching and the directive test
 * compare single bytes after ASCII folding, so bytes from 0x80 up must match exactly. Counting,
 * padding and dropping from the end walk the text through characterLength, which decides how many
 * bytes form one character. Line reading keeps its place in the caller's pos, so a caller repeats
 * nextLine until it returns false.
 */
#include "preproc/text.h"

#include <cstdint>
#include <vector>

namespace corvane {

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

static char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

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

std::size_t findIgnoringCase(std::string_view text, std::string_view key, std::size_t from) {
    // An empty key is found at from itself, even at the very end; the code below needs a first
    // letter.
    if (key.empty()) return from <= text.size() ? from : std::string_view::npos;
    const char first = lowerAscii(key[0]);
    // The sum on the left keeps a key longer than the text from wrapping a subtraction below zero.
    for (std::size_t i = from; i + key.size() <= text.size(); ++i) {
        if (lowerAscii(text[i]) != first) continue;
        std::size_t k = 1;
        while (k < key.size() && lowerAscii(text[i + k]) == lowerAscii(key[k])) ++k;
        if (k == key.size()) return i;
    }
    return std::string_view::npos;
}

bool containsIgnoringCase(std::string_view text, std::string_view key) {
    return findIgnoringCase(text, key) != std::string_view::npos;
}

std::string_view withoutLeadingSpaces(std::string_view text) {
    std::size_t start = text.find_first_not_of(' ');
    return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

bool beginsWith(std::string_view text, std::string_view key) {
    std::string_view trimmed = withoutLeadingSpaces(text);
    // Cutting the text to the key's length keeps the search from running on through a long line.
    return trimmed.size() >= key.size() && findIgnoringCase(trimmed.substr(0, key.size()), key) == 0;
}

std::string normalizeSpaces(std::string_view text) {
    std::string normal;
    normal.reserve(text.size());
    for (char c : text) {
        // At most one space can then be left at the end, which the single pop_back removes.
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
    // The loop does not run for n below 1, so without this test word 0 would be the first word.
    if (n < 1) return {};
    std::size_t end = text.find(' ', start);
    return std::string(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

// Length of the valid UTF-8 sequence at text[i], or 1 for a byte that starts none.
static std::size_t characterLength(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(i);
    std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length <= 1 || i + length > text.size()) return 1;
    for (std::size_t k = 1; k < length; ++k)
        if ((byte(i + k) & 0xC0) != 0x80) return 1;
    // The mask keeps the lead byte's value bits: E2 82 AC has length 3, the mask is 0x0F, and the
    // value grows from 0x2 through 0x82 to 0x20AC.
    std::uint32_t value = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) value = (value << 6) | (byte(i + k) & 0x3F);
    // Indexed by length, to reject overlong forms: C0 AF decodes to 0x2F, below the 0x80 that two
    // bytes must reach.
    static const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < smallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 1;
    return length;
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

bool nextLine(std::string_view text, std::size_t& pos, std::string& line) {
    if (pos >= text.size()) return false;
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    line.assign(text, pos, end - pos);
    bool crLf = end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n';
    // For "a\r\n" end is 1 and pos becomes 3, the text's size, so the next call returns false.
    pos = end < text.size() ? end + (crLf ? 2 : 1) : end;
    return true;
}

std::string_view withoutByteOrderMark(std::string_view text) {
    return text.substr(0, 3) == "\xEF\xBB\xBF" ? text.substr(3) : text;
}

}  // namespace corvane
