// The assembler alone, as the tests drive it: its state and options, the error file and
// the debug log kept as texts, the error count and the mode flag, and the context that
// the assembler's entry points take over them.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "pio/commands.h"
#include "pio/context.h"
#include "pio/directives.h"
#include "pio/errors.h"
#include "pio/pass1.h"
#include "pio/readings.h"

namespace corvane {

// A working file held in a text.
class TextFile : public AppendFile {
public:
    explicit TextFile(std::string& text) : text_(text) {}
    void append(std::string_view bytes) override { text_ += bytes; }
    void truncate() override { text_.clear(); }
    std::optional<std::string> close() override { return std::nullopt; }

private:
    std::string& text_;
};

struct PioHarness {
    PioHarness() = default;
    PioHarness(const PioHarness&) = delete;
    PioHarness& operator=(const PioHarness&) = delete;

    PioContext context() { return {pio, pasm, errorSink, debugSink, errorCount, pioCheckMode, diagnostics}; }
    PioLineResult assemble(const std::string& line) {
        PioContext c = context();
        return assemblePioLine(c, line);
    }
    PioMachine& machine() { return currentMachine(pio); }
    // The machine's labels, as pass 1 would have recorded them in this order.
    static void setLabels(PioMachine& machine, const std::vector<PioLabel>& labels) {
        machine.labels = {};
        for (const PioLabel& label : labels) addLabel(machine, label);
    }
    const std::string& errorFile() const { return errorText; }
    const std::string& debugLog() const { return debugText; }
    void clearReport() {
        errorText.clear();
        errorCount = 0;
    }

    PioAssembler pio;
    PasmOptions pasm;
    std::string errorText, debugText;
    ErrorFile errorSink{std::make_unique<TextFile>(errorText)};
    DebugLog debugSink{std::make_unique<TextFile>(debugText)};
    std::int64_t errorCount = 0;
    Diagnostics diagnostics;
    bool pioCheckMode = false;
};

inline std::ostream& operator<<(std::ostream& out, const PioLineResult& result) {
    static const char* const kinds[] = {"word", "accepted", "nothing", "done", "keep line"};
    out << kinds[static_cast<int>(result.kind)];
    if (result.kind == PioLineKind::Word) out << " 0x" << std::hex << result.word << std::dec;
    return out;
}

// The results of assembling a line, as the tests write them.
inline PioLineResult word(std::int64_t value) { return instructionWord(value); }
inline const PioLineResult accepted{PioLineKind::Accepted};
inline const PioLineResult nothing{PioLineKind::Nothing};
inline const PioLineResult done{PioLineKind::Done};
inline const PioLineResult keepLine{PioLineKind::KeepLine};

// An error block as the report holds it, CR LF after every line.
inline std::string blockText(const std::string& family, const std::string& message, const std::string& value,
                             int mode) {
    std::string text;
    for (const std::string& line : pioErrorBlock(family, message, value, mode)) text += line + "\r\n";
    return text;
}

// A rejected line: the source line, then its block.
inline std::string rejection(const std::string& source, const std::string& family, const std::string& message,
                             const std::string& value) {
    return source + "\r\n" + blockText(family, message, value, 0);
}

using Lines = std::vector<std::string>;
using Words = std::vector<std::int64_t>;

struct Assembled {
    std::vector<std::int64_t> words;
    std::string errors;
    std::string diagnostics;  // ":LINE: error: MESSAGE" lines, the block's lines counted from 1
    std::int64_t errorCount = 0;
    std::uint32_t execctrl = 0, pinctrl = 0, shiftctrl = 0;
};

// One block through both readings, as the dispatcher drives them.
inline Assembled assembleBlock(const std::vector<std::string>& lines, bool pioasm = false, bool rp2350 = false) {
    PioHarness harness;
    harness.pasm.pioasm = pioasm;
    harness.pasm.rp2350 = rp2350;
    PioContext context = harness.context();
    openPioBlock(harness.pio, false, 1);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        context.lineNumber = static_cast<std::int64_t>(i + 1);
        pass1Line(context, lines[i]);
    }
    startPioReading(harness.pio);
    openPioBlock(harness.pio, true, 1);
    Assembled assembled;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        context.lineNumber = static_cast<std::int64_t>(i + 1);
        const PioLineResult result = assemblePioLine(context, lines[i]);
        if (result.kind == PioLineKind::Word) assembled.words.push_back(result.word);
    }
    finishPioBlock(context);
    assembled.errors = harness.errorFile();
    assembled.diagnostics = harness.diagnostics.text;
    assembled.errorCount = harness.errorCount;
    assembled.execctrl = harness.machine().execctrl;
    assembled.pinctrl = harness.machine().pinctrl;
    assembled.shiftctrl = harness.machine().shiftctrl;
    return assembled;
}

}  // namespace corvane
