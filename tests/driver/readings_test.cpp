// Sources that once gave wrong words or lost lines with a run reported as a success: each
// now gives its sound result. And a property over generated sources: whatever the
// source, a jump goes to the word its label stands before, or the run reports an error.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "backends/recording/recording.h"
#include "core/text.h"
#include "driver/run_once.h"
#include "pio/errors.h"

namespace corvane {
namespace {

// A whole run in memory in Halyard mode: source /src/prog.bas, host folder /host/.
struct Reading {
    explicit Reading(const std::vector<std::string>& lines) {
        recording.files.addFile("/host/portable.inf", "");
        recording.files.addFolder("/host/DATA");
        recording.files.addFile("/host/Halyard", std::string(120, '#'));
        recording.files.addFile("/src/inc.bas", "print 9\r\n");
        std::string source;
        for (const std::string& line : lines) source += line + "\r\n";
        recording.files.addFile("/src/prog.bas", source);
        status = runOnce(recording.platform, {"/src/prog.bas", "/host/", "Halyard"});
    }

    // The lines that reach the interpreter: neither comments nor empty, and of the
    // generated commands only the program lines, cut after their word.
    std::vector<std::string> programLines() {
        std::vector<std::string> lines;
        forEachCrLfLine(recording.files.files["/src/prog_x.bas"], [&](std::string_view line) {
            if (line.empty() || line.starts_with("'") || line.starts_with("SETPIN") || line.starts_with("PIO INIT") ||
                line.starts_with("PIO START"))
                return;
            lines.emplace_back(line.starts_with("PIO PROGRAM LINE") ? line.substr(0, line.find(' ', 17)) : line);
        });
        return lines;
    }

    // The message line of every error block in the error file.
    std::vector<std::string> errorMessages() {
        std::vector<std::string> messages;
        bool next = false;
        forEachCrLfLine(errorFile(), [&](std::string_view line) {
            if (next) messages.emplace_back(withoutOuterSpaces(line));
            next = line.find("ERROR THIS LINE") != std::string_view::npos;
        });
        return messages;
    }
    std::string errorFile() { return recording.files.files["/host/DATA/PasmErrors.txt"]; }

    std::string output() { return recording.files.files["/src/prog_x.bas"]; }

    RecordingPlatform recording;
    int status = 0;
};

// An error as the report holds it: its family decides the shape of its block.
struct Error {
    const char* family;
    std::string message;
    std::string value;
    int mode = 0;  // 1 for an unresolved jump label
};

std::string blockOf(const Error& error) {
    std::string text;
    for (const std::string& line : pioErrorBlock(error.family, error.message, error.value, error.mode))
        text += line + "\r\n";
    return text;
}

struct Case {
    const char* name;
    std::vector<std::string> source;
    std::vector<std::string> program;
    std::vector<Error> errors;
};

Error gen(const std::string& message, const std::string& value) { return {"GEN", message, value}; }

// The error blocks of a report, from each marker line to its closing rule, without the
// source lines and listings around them.
std::string errorBlocksOf(const std::string& report) {
    std::string blocks;
    bool inBlock = false;
    forEachCrLfLine(report, [&](std::string_view line) {
        inBlock = inBlock || line.find("ERROR THIS LINE") != std::string_view::npos;
        if (inBlock) blocks += std::string(line) + "\r\n";
        if (line.starts_with("       ---")) inBlock = false;
    });
    return blocks;
}

const std::string setPins = "PIO PROGRAM LINE 0,&h00,&hE001";

// Status 2 exactly when there are errors, 0 otherwise.
const Case cases[] = {
    // A new reading begins as the first one began.
    {"open level at the end",
     {"print 1", "#PIOSTART", "set pins 1", "#PIOEND", "print 2", "#IFDEF NOPE", "print 3"},
     {"print 1", setPins, "print 2"},
     {}},
    {"open library section at the end",
     {"print 1", "#PIOSTART", "set pins 1", "#PIOEND", "print 2", "#LIBRARYSTART", "print 3"},
     {"print 1", setPins, "print 2"},
     {}},
    {"open block comment at the end",
     {"print 1", "#PIOSTART", "set pins 1", "#PIOEND", "print 2", "/*", "print 3"},
     {"print 1", setPins, "print 2"},
     {}},
    {"open array block at the end",
     {"print 1", "#PIOSTART", "set pins 1", "#PIOEND", "print 2", "#ARRAYSTART integer k t", "1"},
     {"print 1", setPins, "print 2"},
     {}},
    {"open PIO block at the end",
     {"print 1", "#PIOSTART", "set pins 1", "#PIOEND", "print 2", "#PIOSTART", "nop"},
     {"print 1", setPins, "print 2"},
     {gen("#PIOSTART without #PIOEND", "")}},
    {"restart inside an inactive level", {"#IFDEF NOPE", "#ESP_CLIPBOARD", "#ENDIF", "print 1"}, {"print 1"}, {}},
    {"restart inside a block comment", {"/*", "#ESP_CLIPBOARD", "*/", "print 1"}, {"print 1"}, {}},

    // Labels that move between the readings.
    {"a line active in the second reading only",
     {"#PIOSTART", "#IFDEF X", "nop", "#ENDIF", "loop:", "jmp loop", "#PIOEND", "#DEFINE X"},
     {"PIO PROGRAM LINE 0,&h00,&hA042", "PIO PROGRAM LINE 0,&h01,&h0000"},
     {gen("label moved between the readings: at &h00 in the first, at &h01 in the second", "loop")}},
    {"a label left out of the second reading",
     {"#PIOSTART", "jmp loop", "#IFNDEF X", "loop:", "nop", "#ENDIF", "#PIOEND", "#DEFINE X"},
     {"PIO PROGRAM LINE 0,&h00,&h0001"},
     {gen("label moved between the readings: at &h01 in the first, not there in the second", "loop")}},
    {"a label of the second reading only",
     {"#PIOSTART", "#IFDEF X", "loop:", "#ENDIF", "jmp loop", "#PIOEND", "#DEFINE X"},
     {"PIO PROGRAM LINE 0,&h00,&h0000"},
     {gen("label moved between the readings: not there in the first, at &h00 in the second", "loop"),
      {"JMP", "label not resolved", "loop", 1}}},
    {"a library section kept from #NOLIBRARY on",
     {"#PIOSTART", "#LIBRARYSTART", "nop", "#LIBRARYEND", "loop:", "jmp loop", "#PIOEND", "#NOLIBRARY"},
     {"PIO PROGRAM LINE 0,&h00,&hA042", "PIO PROGRAM LINE 0,&h01,&h0000"},
     {gen("label moved between the readings: at &h00 in the first, at &h01 in the second", "loop")}},
    {"lines after .decode count in neither reading",
     {"#PIOSTART", ".decode &hA042", "nop", "early:", "nop", "#PIOEND", "#PIOSTART", "loop:", "jmp loop", "#PIOEND"},
     {"PIO PROGRAM LINE 0,&h00,&h0000"},
     {}},
    {"a directive line ending in a colon is no label",
     {"#PIOSTART", ".define n 1:", ".program blink:", "loop:", "jmp loop", "#PIOEND"},
     {"PIO PROGRAM LINE 0,&h00,&h0000"},
     {}},

    {"a define left out of the second reading",
     {"#PIOSTART", "#IFNDEF X", ".define N 5", "#ENDIF", "set x, N", "#PIOEND", "#DEFINE X"},
     {"PIO PROGRAM LINE 0,&h00,&hE025"},
     {gen("name defined in the first reading only", "n")}},

    {"a define with another value in each reading",
     {"#PIOSTART", "#IFDEF X", ".define T 3", "#ELSE", ".define T 4", "#ENDIF", "set x, T", "#PIOEND", "#DEFINE X"},
     {"PIO PROGRAM LINE 0,&h00,&hE024"},
     {gen("define changed between the readings: 4 in the first, 3 in the second", "t")}},

    // Comments over lines inside a block end with it; a /* line inside one is no
    // preprocessor comment that swallows the rest of the source.
    {"a PIO comment not closed before #PIOEND",
     {"#PIOSTART", "nop", "/* the rest", "set x, 1", "#PIOEND", "#PIOSTART", "set y, 2", "#PIOEND"},
     {"PIO PROGRAM LINE 0,&h00,&hA042", "PIO PROGRAM LINE 0,&h01,&hE042"},
     {gen("comment /* without */ before #PIOEND", "line 3")}},
    {"a /* */ comment line in a block",
     {"#PIOSTART", "/* c */", "nop", "#PIOEND", "print 1"},
     {"PIO PROGRAM LINE 0,&h00,&hA042", "print 1"},
     {}},

    // Labels defined twice.
    {"a label twice in one block",
     {"#PIOSTART", "loop:", "nop", "loop:", "jmp loop", "#PIOEND"},
     {"PIO PROGRAM LINE 0,&h00,&hA042", "PIO PROGRAM LINE 0,&h01,&h0000"},
     {gen("label defined twice, first at &h00", "loop")}},
    {"a label in two blocks on one machine",
     {"#PIOSTART", "top:", "nop", "#PIOEND", "#PIOSTART", "top:", "jmp top", "#PIOEND"},
     {"PIO PROGRAM LINE 0,&h00,&hA042", "PIO PROGRAM LINE 0,&h01,&h0000"},
     {gen("label defined twice, first at &h00", "top")}},
    {"one name on two machines",
     {"#PIOSTART", "top:", "jmp top", "#PIOEND", "#PIOSTART", ".sm 1", "top:", "jmp top", "#PIOEND"},
     {"PIO PROGRAM LINE 0,&h00,&h0000", "PIO PROGRAM LINE 0,&h01,&h0001"},
     {}},

    // Programs past the instruction memory.
    {"an instruction past address 31",
     {"#PIOSTART", ".origin 30", "nop", "nop", "set pins 1", "#PIOEND"},
     {"PIO PROGRAM LINE 0,&h1E,&hA042", "PIO PROGRAM LINE 0,&h1F,&hA042"},
     {gen("instruction address out of range 0-31", "32")}},

    // A block started again before its end.
    {"#PIOSTART inside an open block",
     {"#PIOSTART", ".program first", "set pins 1", "#PIOSTART", "nop", "#PIOEND"},
     {"PIO PROGRAM LINE 0,&h01,&hA042"},
     {gen("#PIOSTART without #PIOEND", "first")}},

    // A block end with no block open ends nothing and repeats nothing.
    {"#PIOEND without any block",
     {"print 1", "#PIOEND", "print 2"},
     {"print 1", "print 2"},
     {gen("#PIOEND without #PIOSTART", "line 2")}},
    {"#PIOEND repeated after a block",
     {"#PIOSTART", "set pins 1", "#PIOEND", "#PIOEND", "  #pioend", "print 2"},
     {setPins, "print 2"},
     {gen("#PIOEND without #PIOSTART", "line 4"), gen("#PIOEND without #PIOSTART", "line 5")}},
};

TEST(Readings, EverySourceOfTheTableGivesItsSoundResult) {
    for (const Case& c : cases) {
        Reading run(c.source);
        EXPECT_EQ(run.programLines(), c.program) << c.name;
        std::string blocks;
        for (const Error& error : c.errors) blocks += blockOf(error);
        EXPECT_EQ(errorBlocksOf(run.errorFile()), blocks) << c.name;
        EXPECT_EQ(run.status, c.errors.empty() ? 0 : 2) << c.name;
    }
}


// A source of random lines: PIO blocks whose labels and jumps carry their names in their
// comments, between and among the directives of every family.
class SourceMaker {
public:
    explicit SourceMaker(unsigned seed) : random_(seed) {}

    std::vector<std::string> source() {
        std::vector<std::string> lines;
        const int blocks = pick(4) + 1;
        for (int b = 0; b < blocks; ++b) {
            for (int n = pick(3); n > 0; --n) lines.push_back(directive());
            block(b, lines);
            if (chance(3)) lines.push_back("#ENDCODE");
        }
        for (int n = pick(3); n > 0; --n) lines.push_back(directive());
        return lines;
    }

private:
    int pick(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }
    bool chance(int percent) { return pick(100) < percent; }

    std::string directive() {
        static const char* const lines[] = {
            "print 1",        "#DEFINE X",     "#DEFINE Y",     "#IFDEF X",      "#IFNDEF Y",
            "#ELSE",          "#ENDIF",        "#ENDIF",        "#LIBRARYSTART", "#LIBRARYEND",
            "#NOLIBRARY",     "/*",            "*/",            "#ARRAYSTART integer k t", "#ARRAYEND",
            "#REPLACE Q1 Q2", "#ESP_CLIPBOARD", "#INCLUDE inc.bas", "print Q1",   "#KEEPCOMMENTS",
            "#PASSINCLUDES",  "#LIBRARYLOAD1", "'target COM3",
        };
        return lines[pick(std::size(lines))];
    }

    // A label of this block or, now and then, of an earlier one.
    std::string label(int block) {
        const int from = block > 0 && chance(20) ? pick(block) : block;
        return "b" + std::to_string(from) + "l" + std::to_string(pick(3));
    }

    void block(int b, std::vector<std::string>& lines) {
        lines.push_back("#PIOSTART");
        if (chance(40)) lines.push_back(".pio " + std::to_string(pick(2)));
        if (chance(40)) lines.push_back(".sm " + std::to_string(pick(2)));
        if (chance(30)) lines.push_back(".origin " + std::to_string(pick(8)));
        for (int n = pick(10); n > 0; --n) {
            const int kind = pick(100);
            const std::string name = label(b);
            if (kind < 20) lines.push_back(name + ":");
            else if (kind < 30) lines.push_back(name + ": nop ' @" + name);
            else if (kind < 50) lines.push_back("jmp " + name + " ' ->" + name);
            else if (kind < 65) lines.push_back(chance(50) ? "nop" : "set x, 1");
            else if (kind < 67) lines.push_back(".decode &hA042");
            else if (kind < 69) lines.push_back(".word 7");
            else if (kind < 70) lines.push_back("#PIOSTART");
            else lines.push_back(directive());
        }
        if (!chance(5)) lines.push_back("#PIOEND");
    }

    std::mt19937 random_;
};

// One generated block as the output gives it: its machine and, in order, its kept label
// lines and program lines.
struct BlockItem {
    std::string label;  // a kept label line, or empty for a program line
    int address = 0;
    int word = 0;
    std::string line;
};

struct OutputBlock {
    std::string machine;  // "PIO=0 State Machine=1"
    std::vector<BlockItem> items;
};

std::vector<OutputBlock> outputBlocks(const std::string& output) {
    std::vector<OutputBlock> blocks;
    std::string machine;
    bool inCommands = false;
    forEachCrLfLine(output, [&](std::string_view line) {
        if (line.starts_with("' PIO=")) machine = std::string(line.substr(2, line.find(" Program=") - 2));
        if (line == "'--- MMBasic Commands ---") {
            blocks.push_back({machine, {}});
            inCommands = true;
        }
        if (line.starts_with("'-------------------------- End of Generated Commands")) inCommands = false;
        if (!inCommands) return;
        if (line.size() > 2 && line[0] == '\'' && line.back() == ':')
            blocks.back().items.push_back({std::string(line.substr(1, line.size() - 2)), 0, 0, {}});
        if (line.starts_with("PIO PROGRAM LINE"))
            blocks.back().items.push_back({{}, std::stoi(std::string(line.substr(21, 2)), nullptr, 16),
                                           std::stoi(std::string(line.substr(26, 4)), nullptr, 16), std::string(line)});
    });
    return blocks;
}

// The name after a marker ("->", "@") in a program line's comment, or empty.
std::string markedName(const std::string& line, const std::string& marker) {
    const std::size_t at = line.find(marker);
    if (at == std::string::npos) return {};
    const std::size_t start = at + marker.size();
    return line.substr(start, line.find_first_not_of("bl0123456789", start) - start);
}

// The address of the next word after the item, or after the last word before it; -1 in a
// block without words.
int addressOfLabelAt(const OutputBlock& block, std::size_t at) {
    for (std::size_t next = at; next < block.items.size(); ++next)
        if (block.items[next].label.empty()) return block.items[next].address;
    for (std::size_t before = at; before-- > 0;)
        if (block.items[before].label.empty()) return block.items[before].address + 1;
    return -1;
}

// Where the second reading put each label, per machine: a kept label line stands at the
// next word of its block (after the block's last word when none follows), a label before
// an instruction at that word. A label met twice maps to -1.
std::map<std::string, int> labelAddresses(const std::vector<OutputBlock>& blocks) {
    std::map<std::string, int> addresses;
    auto place = [&](const std::string& key, int address) {
        auto [at, first] = addresses.emplace(key, address);
        if (!first) at->second = -1;
    };
    for (const OutputBlock& block : blocks)
        for (std::size_t i = 0; i < block.items.size(); ++i) {
            const BlockItem& item = block.items[i];
            if (!item.label.empty()) {
                const int address = addressOfLabelAt(block, i);
                if (address >= 0) place(block.machine + " " + item.label, address);
            } else if (std::string name = markedName(item.line, "@"); !name.empty()) {
                place(block.machine + " " + name, item.address);
            }
        }
    return addresses;
}

// Whatever the source, every jump goes to the word before which its label stands in the
// second reading, unless an error names the label: then the run ends with status 2.
TEST(Readings, JumpsGoWhereTheirLabelsStandOrAnErrorSaysWhy) {
    int checkedJumps = 0, cleanRuns = 0;
    for (unsigned seed = 1; seed <= 6000; ++seed) {
        SourceMaker maker(seed);
        const std::vector<std::string> source = maker.source();
        Reading run(source);
        if (run.status == 2 && run.recording.files.files["/host/DATA/PasmErrors.txt"].empty()) ADD_FAILURE() << seed;
        const std::vector<std::string> errors = run.errorMessages();
        if (errors.empty()) ++cleanRuns;
        EXPECT_EQ(run.status, errors.empty() ? 0 : 2) << "seed " << seed;
        auto namedByAnError = [&](const std::string& name) {
            for (const std::string& error : errors)
                if (error.ends_with("(" + name + ")") || error.ends_with(" " + name)) return true;
            return false;
        };
        const std::vector<OutputBlock> blocks = outputBlocks(run.recording.files.files["/src/prog_x.bas"]);
        const std::map<std::string, int> addresses = labelAddresses(blocks);
        for (const OutputBlock& block : blocks)
            for (const BlockItem& item : block.items) {
                const std::string target = markedName(item.line, "->");
                if (target.empty() || namedByAnError(target)) continue;
                auto found = addresses.find(block.machine + " " + target);
                if (found == addresses.end()) continue;  // a label at the end of an empty block
                ++checkedJumps;
                EXPECT_EQ(item.word & 0x1F, found->second) << "seed " << seed << ": " << item.line;
            }
    }
    EXPECT_GT(cleanRuns, 600) << cleanRuns;
    EXPECT_GT(checkedJumps, 1000) << checkedJumps;
}

// Whatever a source without PIO blocks ends with, a block put in front of it leaves its
// output as it was, after the block's generated text: the second reading starts as the
// first one did. The options and defines stand first, as the second reading knows them
// from its start.
TEST(Readings, APioBlockInFrontLeavesEveryOtherLineAsItWas) {
    const char* const options[] = {"#DEFINE A", "#KEEPCOMMENTS", "#NOLIBRARY", "#PASSINCLUDES", "#REPLACE Q1 Q2"};
    const char* const lines[] = {
        "print 1",    "x = 2 ' c",     "  y = 3",       "' note",      "",        "#IFDEF A",
        "#IFDEF B",   "#IFNDEF B",     "#ELSE",         "#ENDIF",      "/*",      "*/",
        "#LIBRARYSTART", "#LIBRARYEND", "#ARRAYSTART integer k t", "#ARRAYEND", "#INCLUDE inc.bas", "print Q1",
        "sub s",      "#LIBRARYSTART1", "#ENDCODE",     "'target COM3", "; semi",
    };
    const std::string blockEnd = "'-------------------------- End of Generated Commands";
    std::mt19937 random(7);
    for (int n = 0; n < 1000; ++n) {
        std::vector<std::string> source;
        for (const char* option : options)
            if (random() % 3 == 0) source.push_back(option);
        for (auto count = random() % 12 + 1; count > 0; --count) source.push_back(lines[random() % std::size(lines)]);
        std::vector<std::string> withBlock = {"#PIOSTART", "nop", "#PIOEND"};
        withBlock.insert(withBlock.end(), source.begin(), source.end());

        Reading alone(source), after(withBlock);
        const std::string output = after.output();
        const std::size_t end = output.find("\r\n", output.find(blockEnd));
        ASSERT_NE(end, std::string::npos) << n;
        EXPECT_EQ(output.substr(end + 2), alone.output()) << n;
        EXPECT_EQ(after.status, alone.status) << n;
    }
}

}  // namespace
}  // namespace corvane
