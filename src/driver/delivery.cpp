#include "driver/delivery.h"

#include "core/fatal.h"
#include "core/path_style.h"
#include "driver/paths.h"
#include "driver/report_windows.h"
#include "preproc/replace.h"
#include "preproc/run.h"

namespace corvane {
namespace {

enum Key : int {
    LeftControl = 0xA2,
    KeyC = 0x43,
    KeyV = 0x56,
    Enter = 0x0D,
    F1 = 0x70,
    F2 = 0x71,
    Shift = 0x10,
    Control = 0x11,
    Alt = 0x12,
};

// The pause around the interpreter window's command keys, whatever #WINDELAY says.
constexpr int keyPauseMilliseconds = 100;
// A target program is taken for a real one from this size on.
constexpr std::int64_t smallestTargetProgram = 100;

void pause(Run& run, int milliseconds) { run.platform.desktop.pause(milliseconds); }

// Down, a key pause, up, a key pause.
void pressKey(Run& run, int key) {
    sendKeyEvent(run, key, true);
    pause(run, keyPauseMilliseconds);
    sendKeyEvent(run, key, false);
    pause(run, keyPauseMilliseconds);
}

// Control held around a key, with a key pause after every event.
void pressWithControl(Run& run, int key) {
    sendKeyEvent(run, LeftControl, true);
    pause(run, keyPauseMilliseconds);
    pressKey(run, key);
    sendKeyEvent(run, LeftControl, false);
    pause(run, keyPauseMilliseconds);
}

// The modifier of a layout shift state: only a single modifier is pressed.
std::optional<int> modifierOf(int shiftState) {
    switch (shiftState) {
        case 1: return Shift;
        case 2: return Control;
        case 4: return Alt;
        default: return std::nullopt;
    }
}

bool hasOwnKey(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' '; }

// A character without a key of its own (the underscore of a program name) is typed
// with the key and modifier that the keyboard layout gives for it.
void typeThroughLayout(Run& run, char32_t character) {
    std::optional<KeyStroke> stroke = run.platform.desktop.keyForCharacter(character);
    if (!stroke) return;
    std::optional<int> modifier = modifierOf(stroke->shiftState);
    int delay = run.directives.windowDelay;
    if (modifier) sendKeyEvent(run, *modifier, true);
    sendKeyEvent(run, stroke->keyCode, true);
    pause(run, delay);
    sendKeyEvent(run, stroke->keyCode, false);
    if (modifier) sendKeyEvent(run, *modifier, false);
    pause(run, delay);
}

bool targetProgramUsable(Run& run) {
    EntryInfo info = run.platform.files.entryInfo(run.state.targetProgram);
    return info.exists && !info.isFolder && info.size >= smallestTargetProgram;
}

// The report of a target that is missing, or that could not be started for the reason
// given, as one more line.
[[noreturn]] void reportTargetFailure(Run& run, const std::string& which, const std::string& reason) {
    reportFatal("Failed To find " + which + " target: " + run.state.targetProgram +
                "\r\nCheck the path is set correctly in tyhe Halyard Action menu\r\n" + reason);
}

void requireTargetProgram(Run& run, const std::string& which) {
    if (!targetProgramUsable(run)) reportTargetFailure(run, which, "");
}

// The program runs in the host folder, so relative paths are taken from the start
// folder before it is started.
std::string fromStartFolder(const Run& run, const std::string& path) {
    return isAbsolutePath(run.platform.files.pathStyle(), path) ? path : run.state.startFolder + path;
}

// The output path the program is given is also cleaned of "." and ".." components.
void startTargetProgram(Run& run, const std::string& which) {
    const RunState& state = run.state;
    const std::string output = cleanedPath(run.platform.files.pathStyle(), fromStartFolder(run, state.outputPath));
    std::optional<std::string> failure = run.platform.processes.startDetached(
        fromStartFolder(run, state.targetProgram), {output}, fromStartFolder(run, state.hostFolder));
    if (failure) reportTargetFailure(run, which, "It could not be started: " + *failure + "\r\n");
}

}  // namespace

void sendKeyEvent(Run& run, int keyCode, bool down) { run.platform.desktop.keyEvent(keyCode, down); }

void typeText(Run& run, const std::string& text) {
    int delay = run.directives.windowDelay;
    for (char c : text) {
        if (!hasOwnKey(c)) {
            typeThroughLayout(run, static_cast<unsigned char>(c));
            continue;
        }
        sendKeyEvent(run, c, true);
        pause(run, delay);
        sendKeyEvent(run, c, false);
        pause(run, delay);
    }
}

void typeDoubleQuote(Run& run) {
    std::optional<KeyStroke> stroke = run.platform.desktop.keyForCharacter(U'"');
    if (!stroke) return;
    std::optional<int> modifier = modifierOf(stroke->shiftState);
    if (modifier) sendKeyEvent(run, *modifier, true);
    pause(run, keyPauseMilliseconds);
    sendKeyEvent(run, stroke->keyCode, true);
    pause(run, keyPauseMilliseconds);
    sendKeyEvent(run, stroke->keyCode, false);
    if (modifier) sendKeyEvent(run, *modifier, false);
}

std::optional<std::uint64_t> findInterpreterWindow(Run& run) {
    std::optional<std::uint64_t> found;
    const std::string prefix = interpreterTitlePrefix;
    for (const DesktopWindow& window : run.platform.desktop.topLevelWindows())
        if (window.visible && window.title.compare(0, prefix.size(), prefix) == 0) found = window.id;
    return found;
}

void sendToInterpreterWindow(Run& run) {
    std::optional<std::uint64_t> window = findInterpreterWindow(run);
    if (!window) {
        showInformationBox(run.platform, "Information", "WinBasic window not found. Please open WinBasic and retry.");
        return;
    }
    run.platform.desktop.bringToForeground(*window);
    pause(run, keyPauseMilliseconds);
    pressWithControl(run, KeyC);
    typeText(run, "CLS");
    pressKey(run, Enter);
    typeText(run, "AUTOSAVE ");
    typeDoubleQuote(run);
    typeText(run, run.state.programName);
    typeDoubleQuote(run);
    pressKey(run, Enter);
    run.platform.desktop.setClipboardText(run.state.outputText);
    pressWithControl(run, KeyV);
    pressKey(run, run.directives.autoRun ? F2 : F1);
}

namespace {

// The interpreter window is handed the whole output on the clipboard, so there the rules
// are made on the output in memory; any other run writes their last rebuild straight
// into the file.
std::optional<std::string> writeOutputFile(Run& run) {
    CreatedFile created = run.platform.files.createFile(run.state.outputPath);
    if (!created.file) return created.failure;
    if (run.directives.winBasic && run.state.tillerMode) {
        applyReplaceRules(run);
        created.file->append(run.state.outputText);
    } else {
        writeWithReplaceRules(run, *created.file);
    }
    return created.file->close();
}

}  // namespace

void deliverResult(Run& run) {
    RunState& state = run.state;
    if (std::optional<std::string> failure = writeOutputFile(run))
        reportFatal(" cant open " + state.outputPath + withReason(*failure));
    // Before anything is started: a target reads the line map, and a file that could not
    // be written whole is reported while nothing has happened yet.
    if (std::optional<std::string> failure = closeWorkingFiles(run.files, state.dataFolder)) reportFatal(*failure);

    if (run.directives.winBasic) {
        if (state.tillerMode) {
            sendToInterpreterWindow(run);
            return;
        }
        requireTargetProgram(run, "Halyard");
        startTargetProgram(run, "Halyard");
        return;
    }
    if (state.tillerMode && !run.directives.targetFound)
        reportFatal("A 'target  entry not found. Cannot send file to Tiller.\r\nPlease add the 'target and retry.\r\n");
    requireTargetProgram(run, "Tiller");
    if (!state.pioCheckMode) startTargetProgram(run, "Tiller");
}

}  // namespace corvane
