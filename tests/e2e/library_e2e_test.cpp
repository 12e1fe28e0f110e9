// Library sections through the real binary in Tiller mode: the output file, the line map
// bytes and the saved library file in the working folder of the run.
#include <gtest/gtest.h>

#include "sandbox.h"

namespace corvane::e2e {
namespace {

struct LibraryRunCase {
    std::string second;  // the line after the 'target line
    std::string output;
    std::string lineMap;
    std::string libraryFile;  // mylib.lib in the working folder; empty when none is written
};

TEST(LibraryEndToEnd, SectionsLoadedLeftOutOrKept) {
    const LibraryRunCase cases[] = {
        {"", crlf({"'target COM5", "x = 1", "y = 2"}), entries({1, 1, 3, 11}), ""},
        {"#LIBRARYLOAD mylib", crlf({"'target COM5", "SUB A ' first", "END SUB"}), entries({1, 1}),
         crlf({"SUB A ' first", "END SUB"})},
        {"#LIBRARYLOAD1", crlf({"'target COM5", "SUB B"}), entries({1, 1}), ""},
        {"#NOLIBRARY", crlf({"'target COM5", "x = 1", "SUB A", "END SUB", "SUB B", "y = 2"}),
         entries({1, 1, 3, 5, 6, 9, 11}), ""},
    };
    for (const LibraryRunCase& c : cases) {
        Sandbox box;
        box.folder = box.root / "work";
        fs::create_directories(box.folder);
        writeBytes(box.src / "prog.bas", "'target COM5\n" + c.second +
                                             "\nx = 1 ' code\n#LIBRARYSTART\nSUB A ' first\nEND SUB\n#LIBRARYEND\n"
                                             "#LIBRARYSTART1\nSUB B\n#LIBRARYEND\ny = 2\n");
        RunResult result = box.run("prog.bas", "Tiller");
        EXPECT_EQ(result.status, 0) << c.second;
        EXPECT_EQ(result.err, "") << c.second;
        EXPECT_EQ(readBytes(box.src / "prog_x.bas"), c.output) << c.second;
        EXPECT_EQ(readBytes(box.host / "DATA" / "lineno.txt"), c.lineMap) << c.second;
        if (c.libraryFile.empty()) EXPECT_FALSE(fs::exists(box.folder / "mylib.lib")) << c.second;
        else EXPECT_EQ(readBytes(box.folder / "mylib.lib"), c.libraryFile);
        EXPECT_FALSE(fs::exists(box.src / "mylib.lib")) << c.second;
    }
}

}  // namespace
}  // namespace corvane::e2e
