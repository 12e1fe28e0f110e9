// The program-name match against PCRE2's own, on many generated paths: the pattern
// "\w*.bas$", caseless, "." matching any character, UTF with invalid UTF matched around.
#include <gtest/gtest.h>

#include <random>
#include <string>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "core/text.h"
#include "driver/paths.h"

namespace corvane {
namespace {

std::string pcre2ProgramName(const std::string& path) {
    static const char pattern[] = "\\w*.bas$";
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED,
                                     PCRE2_UTF | PCRE2_CASELESS | PCRE2_DOTALL | PCRE2_MATCH_INVALID_UTF, &error,
                                     &errorOffset, nullptr);
    pcre2_match_data* match = pcre2_match_data_create_from_pattern(code, nullptr);
    std::string name;
    if (pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(path.data()), path.size(), 0, 0, match, nullptr) > 0) {
        PCRE2_SIZE* span = pcre2_get_ovector_pointer(match);
        name = dropLastCharacters(toUpperAscii(path.substr(span[0], span[1] - span[0])), 4);
    }
    pcre2_match_data_free(match);
    pcre2_code_free(code);
    return name;
}

// Paths of pieces that the match turns on: word characters, separators, the letters of
// "bas" in both cases, the long s, newlines, and whole, truncated and stray UTF-8.
std::string generatedPath(std::mt19937& random) {
    static const char* const pieces[] = {"a", "Z", "_", "7", "/", "\\", ".", " ", "-", "b", "B", "a", "A", "s", "S",
                                         "bas", "BAS", ".bas", "\xC5\xBF", "\n", "\r", "\xC3\xA9", "\xE2\x82\xAC",
                                         "\xF0\x9F\x98\x80", "\xC3", "\x82", "\xE2\x82", "\xED\xA0\x80", "\xC0\xAF",
                                         "\xFF", "\xF4\x90\x80\x80", std::string("\0", 1).c_str()};
    std::uniform_int_distribution<std::size_t> count(0, 12), piece(0, std::size(pieces) - 1);
    std::string path;
    for (std::size_t i = count(random); i > 0; --i) {
        const std::size_t chosen = piece(random);
        path += chosen + 1 == std::size(pieces) ? std::string(1, '\0') : std::string(pieces[chosen]);
    }
    if (random() % 2 == 0) path += random() % 2 == 0 ? "bas" : "BaS";
    return path;
}

TEST(ProgramNameOracle, SameAsPcre2OnGeneratedPaths) {
    std::mt19937 random(20261221);
    for (int i = 0; i < 200000; ++i) {
        const std::string path = generatedPath(random);
        ASSERT_EQ(programNameOf(path), pcre2ProgramName(path)) << testing::PrintToString(path);
    }
}

}  // namespace
}  // namespace corvane
