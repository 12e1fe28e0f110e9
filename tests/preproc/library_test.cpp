#include "preproc/library.h"

#include <gtest/gtest.h>

#include "backends/recording/recording.h"
#include "driver/run_once.h"
#include "preproc/line_loop.h"
#include "preproc/run.h"

namespace corvane {
namespace {

std::string crlf(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* line : lines) text += std::string(line) + "\r\n";
    return text;
}

std::string lf(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* line : lines) text += std::string(line) + "\n";
    return text;
}

std::string entries(std::initializer_list<int> numbers) {
    std::string bytes;
    for (int n : numbers) bytes += std::string{static_cast<char>(n), 0, 0, 0};
    return bytes;
}

// A whole Tiller run in memory: source /src/prog.bas, host folder /host/ with
// portable.inf, the start folder /work/.
struct LibraryRun {
    LibraryRun() {
        recording.files.addFile("/host/portable.inf", "");
        recording.files.addFolder("/host/DATA");
        recording.files.addFile("/host/Tiller", std::string(120, '#'));
    }
    int run(const std::string& source) {
        recording.files.addFile("/src/prog.bas", source);
        return runOnce(recording.platform, {"/src/prog.bas", "/host/", "Tiller"});
    }
    std::string output() { return recording.files.files["/src/prog_x.bas"]; }
    std::string lineMap() { return recording.files.files["/host/DATA/lineno.txt"]; }
    std::vector<std::string> libraryFiles() {
        std::vector<std::string> names;
        for (const auto& [path, bytes] : recording.files.files)
            if (path.starts_with("/work/")) names.push_back(path);
        return names;
    }

    RecordingPlatform recording;
};

struct SectionCase {
    const char* second;  // the line after the 'target line
    std::string output;
    std::string lineMap;
    std::string libraryFile;  // /work/mylib.lib, empty when none is written
};

TEST(Library, SectionIsLoadedLeftOutOrKept) {
    const SectionCase cases[] = {
        {"#LIBRARYLOAD mylib", crlf({"'target COM5", "SUB A", "END SUB"}), entries({1, 1}),
         crlf({"SUB A", "END SUB"})},
        {"", crlf({"'target COM5", "x = 1", "y = 2"}), entries({1, 1, 3, 8}), ""},
        {"#NOLIBRARY", crlf({"'target COM5", "x = 1", "SUB A", "END SUB", "y = 2"}), entries({1, 1, 3, 5, 6, 8}),
         ""},
    };
    for (const SectionCase& c : cases) {
        LibraryRun run;
        EXPECT_EQ(run.run(lf({"'target COM5", c.second, "x = 1", "#LIBRARYSTART", "SUB A", "END SUB",
                              "#LIBRARYEND", "y = 2"})),
                  0);
        EXPECT_EQ(run.output(), c.output) << c.second;
        EXPECT_EQ(run.lineMap(), c.lineMap) << c.second;
        if (c.libraryFile.empty()) EXPECT_TRUE(run.libraryFiles().empty()) << c.second;
        else EXPECT_EQ(run.recording.files.files["/work/mylib.lib"], c.libraryFile);
    }
}

// Whatever the name, the file ends in ".lib": a name that only holds it (".lib/../.bashrc")
// cannot make the load write a file of another kind.
TEST(Library, FileNameAlwaysEndsInLib) {
    const std::pair<const char*, const char*> cases[] = {
        {"mylib", "mylib.lib"},
        {"MyLib.LIB", "MyLib.LIB"},
        {"my.library", "my.library.lib"},
        {"old.Lib.bak", "old.Lib.bak.lib"},
        {"mylib.li", "mylib.li.lib"},
        {"../../.lib/../.bashrc", "../../.lib/../.bashrc.lib"},
        {"../src/prog.lib.bas", "../src/prog.lib.bas.lib"},
    };
    for (const auto& [name, file] : cases) EXPECT_EQ(libraryFileName(name), file) << name;
}

TEST(Library, NamedLoadSavesIntoTheStartFolder) {
    LibraryRun run;
    run.run(lf({"'target COM5", "  #libraryload   MyLib.LIB  ", "#LIBRARYSTART", "SUB A", "#LIBRARYEND"}));
    EXPECT_EQ(run.libraryFiles(), std::vector<std::string>{"/work/MyLib.LIB"});
    EXPECT_EQ(run.recording.files.files["/work/MyLib.LIB"], crlf({"SUB A"}));
}

struct KindCase {
    const char* load;
    std::string output;
};

// A numbered load takes only the sections of its kind, also after a #LIBRARYEND, and
// saves no file.
TEST(Library, LoadTakesOnlySectionsOfItsKind) {
    const KindCase cases[] = {
        {"#LIBRARYLOAD", crlf({"A", "A2"})},
        {"#LIBRARYLOAD1", crlf({"B"})},
        {"#LIBRARYLOAD2", crlf({"C"})},
    };
    for (const KindCase& c : cases) {
        LibraryRun run;
        run.run(lf({c.load, "#LIBRARYSTART", "A", "#LIBRARYEND", "#LIBRARYSTART1", "B", "#LIBRARYEND",
                    "#LIBRARYSTART2", "C", "#LIBRARYEND", "#LIBRARYSTART", "A2", "#LIBRARYEND", "'target COM5"}));
        EXPECT_EQ(run.output(), c.output) << c.load;
        EXPECT_EQ(run.lineMap(), "") << c.load;
        EXPECT_TRUE(run.libraryFiles().empty()) << c.load;
    }
}

// Loaded lines bypass the writer: nothing is cut or dropped and no entry is written.
TEST(Library, LoadedLinesGoInAsTheSequenceLeftThem) {
    LibraryRun run;
    run.run(lf({"'target COM5", "#LIBRARYLOAD lib", "#LIBRARYSTART", "' a comment", "x = 1 ' note", "",
                "#WINDELAY 20", "#LIBRARYEND"}));
    std::string loaded = crlf({"' a comment", "x = 1 ' note", "", "'#WINDELAY 20", ""});
    EXPECT_EQ(run.output(), crlf({"'target COM5"}) + loaded);
    EXPECT_EQ(run.recording.files.files["/work/lib.lib"], loaded);
    EXPECT_EQ(run.lineMap(), entries({1, 1}));
    EXPECT_EQ(run.recording.ui.windows.size(), 0u);
}

TEST(Library, TargetAfterTheLoadIsNoOutputButStillTheTarget) {
    LibraryRun run;
    EXPECT_EQ(run.run(lf({"#LIBRARYLOAD", "#LIBRARYSTART", "SUB A", "#LIBRARYEND", "'target COM5"})), 0);
    EXPECT_EQ(run.output(), crlf({"SUB A"}));
    ASSERT_EQ(run.recording.processes.started.size(), 1u);
    EXPECT_EQ(run.recording.processes.started[0].program, "/host/Tiller");
}

TEST(Library, FileThatCannotBeWrittenIsSkipped) {
    LibraryRun run;
    run.recording.files.readOnly.insert("/work/mylib.lib");
    EXPECT_EQ(run.run(lf({"'target COM5", "#LIBRARYLOAD mylib", "#LIBRARYSTART", "SUB A", "#LIBRARYEND"})), 0);
    EXPECT_EQ(run.output(), crlf({"'target COM5", "SUB A"}));
    EXPECT_TRUE(run.libraryFiles().empty());
    EXPECT_TRUE(run.recording.ui.windows.empty());
}

// A load saves nothing over the source or a file it includes, whatever name reaches it;
// an absolute name is used as it stands, and a relative one from the start folder, ".."
// and all.
TEST(Library, LoadWritesBesideTheUsersFilesNeverOverThem) {
    struct Case {
        const char* load;
        const char* written;  // the library file, or empty when nothing may be written
    };
    const Case cases[] = {
        {"#LIBRARYLOAD ../src/prog.lib", ""},
        {"#LIBRARYLOAD /src/inc.lib", ""},
        {"#LIBRARYLOAD /libs/shared", "/libs/shared.lib"},
        {"#LIBRARYLOAD ../libs/mine", "/work/../libs/mine.lib"},
    };
    for (const Case& c : cases) {
        LibraryRun run;
        const std::string source = lf({"'target COM5", "#INCLUDE inc.lib", c.load, "#LIBRARYSTART", "SUB A", "#LIBRARYEND"});
        run.recording.files.addFile("/src/prog.lib", source);
        run.recording.files.addFile("/src/inc.lib", "x = 1\n");
        run.recording.files.addFolder("/libs");
        run.recording.files.addFolder("/work/../libs");  // the memory files take paths as they are spelt
        run.recording.files.links["/work/../src/prog.lib"] = "/src/prog.lib";
        EXPECT_EQ(runOnce(run.recording.platform, {"/src/prog.lib", "/host/", "Tiller"}), 0) << c.load;
        EXPECT_EQ(run.recording.files.files["/src/prog.lib"], source) << c.load;
        EXPECT_EQ(run.recording.files.files["/src/inc.lib"], "x = 1\n") << c.load;
        EXPECT_EQ(run.recording.files.files["/src/prog_x.lib"], crlf({"'target COM5", "SUB A"})) << c.load;
        if (*c.written) {
            EXPECT_EQ(run.recording.files.files[c.written], crlf({"SUB A"})) << c.load;
        }
    }
}

// The second reading loads and saves again; the file holds the sections up to the
// first #LIBRARYEND of that reading, not the later sections left over from the first.
TEST(Library, SecondReadingSavesTheSameFile) {
    LibraryRun run;
    run.run(lf({"'target COM5", "#LIBRARYLOAD mylib", "#LIBRARYSTART", "SUB A", "#LIBRARYEND", "#LIBRARYSTART",
                "SUB B", "#LIBRARYEND", "#ESP_CLIPBOARD"}));
    EXPECT_EQ(run.output(), crlf({"'target COM5", "SUB A", "SUB B"}));
    EXPECT_EQ(run.recording.files.files["/work/mylib.lib"], crlf({"SUB A"}));
}

// Single lines through the sequence, with the block comment flag set by hand.
struct LineHarness {
    void process(const std::string& line) {
        ++run.reading.lineNumber;
        run.lineText = line;
        processSourceLine(run);
    }
    RecordingPlatform recording;
    corvane::Run run{recording.platform};
};

TEST(Library, DirectivesInsideABlockCommentDoNothing) {
    LineHarness h;
    h.run.state.tillerMode = true;
    h.run.state.outputText = crlf({"x = 1"});
    h.run.replace.inBlockComment = true;
    for (const char* line : {"#LIBRARYLOAD mylib", "#LIBRARYLOAD1", "#LIBRARYSTART", "#LIBRARYSTART2"})
        h.process(line);
    EXPECT_EQ(h.run.library.libraryLoad, 0);
    EXPECT_EQ(h.run.library.librarySection, 0);
    EXPECT_FALSE(h.run.library.saveLibraryFile);
    EXPECT_EQ(h.run.state.outputText, crlf({"x = 1"}));

    h.run.replace.inBlockComment = false;
    h.process("#LIBRARYSTART1");
    h.run.replace.inBlockComment = true;
    h.process("#LIBRARYEND");
    EXPECT_EQ(h.run.library.librarySection, 2);
}

// The same through the whole sequence: a section start between "/*" and "*/" opens no
// section, so the code after the block comment is kept.
TEST(Library, SectionStartInsideABlockCommentOpensNothing) {
    LibraryRun r;
    EXPECT_EQ(r.run(lf({"'target COM3", "/*", "#LIBRARYSTART", "x = 1", "*/", "y = 2"})), 0);
    EXPECT_EQ(r.output(), crlf({"'target COM3", "y = 2"}));
    EXPECT_EQ(r.lineMap(), entries({1, 1, 6}));
}

}  // namespace
}  // namespace corvane
