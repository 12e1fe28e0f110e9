#include "driver/source.h"

#include "driver/run.h"
#include "preproc/text.h"

namespace corvane {

bool openSource(Run& run) {
    std::optional<std::string> text = run.platform.files.readFile(run.state.sourcePath);
    run.sourceText = text ? std::string(withoutByteOrderMark(*text)) : std::string();
    run.sourcePos = 0;
    return text.has_value();
}

bool sourceAtEnd(const Run& run) { return run.sourcePos >= run.sourceText.size(); }

bool readSourceLine(Run& run) { return nextLine(run.sourceText, run.sourcePos, run.lineText); }

}  // namespace corvane
