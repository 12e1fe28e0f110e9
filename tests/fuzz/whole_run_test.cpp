#include "whole_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace corvane {
namespace {

std::vector<ModeStatus> runText(const std::string& input) {
    return runWholeInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
}

// The include files of an input are where "#INCLUDE" looks, and a missing one is fatal
// in every mode.
TEST(WholeRunInput, IncludeFilesFollowTheSource) {
    const struct {
        const char* input;
        int status;
    } cases[] = {
        {"'target COM3\n#INCLUDE a.inc\n", 1},
        {"'target COM3\n#INCLUDE a.inc\n%%\ny = 2\n", 0},
        {"'target COM3\n#INCLUDE a.inc\n%%\n", 0},  // an empty a.inc is still there
        {"'target COM3\n#INCLUDE b.inc\n%%\ny = 2\n", 1},
        {"'target COM3\n#INCLUDE b.inc\n%%\n\n%%\nz = 3\n%%\nw = 4\n", 0},
    };
    for (const auto& c : cases)
        for (const ModeStatus& run : runText(c.input)) EXPECT_EQ(run.status, c.status) << run.mode << "\n" << c.input;
}

std::string contentOf(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Every kept fuzz case runs to a status of 0, 1 or 2 in each mode, without an exception.
TEST(FuzzRegressions, EachKeptCaseEndsWithAStatus) {
    const std::filesystem::path folder = FUZZ_REGRESSIONS_DIR;
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        const std::string input = contentOf(entry.path());
        std::vector<ModeStatus> statuses;
        ASSERT_NO_THROW(statuses = runText(input)) << entry.path();
        EXPECT_EQ(statuses.size(), 3u) << entry.path();
        for (const ModeStatus& run : statuses)
            EXPECT_TRUE(run.status >= 0 && run.status <= 2) << entry.path() << " " << run.mode << ": " << run.status;
    }
}

}  // namespace
}  // namespace corvane
