#include "driver/delivery.h"

#include "driver/fatal.h"
#include "driver/run.h"

namespace corvane {
namespace {

enum Key : int {
    leftControl = 0xA2,
    keyC = 0x43,
    keyV = 0x56,
    enter = 0x0D,
    f1 = 0x70,
    f2 = 0x71,
    shift = 0x10,
    control = 0x11,
    alt = 0x12,
};

void pause(Run& run, int milliseconds) { run.platform.desktop.pause(milliseconds); }

// Down, 100 ms, up, 100 ms.
void pressKey(Run& run, int key) {
    sendKeyEvent(run, key, true);
    pause(run, 100);
    sendKeyEvent(run, key, false);
    pause(run, 100);
}

// Control held around a key, with 100 ms after every event.
void pressWithControl(Run& run, int key) {
    sendKeyEvent(run, leftControl, true);
    pause(run, 100);
    pressKey(run, key);
    sendKeyEvent(run, leftControl, false);
    pause(run, 100);
}

// The modifier of a layout shift state: only a single modifier is pressed.
std::optional<int> modifierOf(int shiftState) {
    switch (shiftState) {
        case 1: return shift;
        case 2: return control;
        case 4: return alt;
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
    return info.exists && !info.isFolder && info.size >= 100;
}

void requireTargetProgram(Run& run, const std::string& which) {
    if (!targetProgramUsable(run))
        reportFatal(run, "Failed To find " + which + " target: " + run.state.targetProgram +
                             "\r\nCheck the path is set correctly in tyhe Halyard Action menu\r\n");
}

// The program runs in the host folder, so relative paths are taken from the start
// folder before it is started.
std::string fromStartFolder(const Run& run, const std::string& path) {
    return !path.empty() && path.front() == '/' ? path : run.state.startFolder + path;
}

void startTargetProgram(Run& run) {
    const RunState& state = run.state;
    run.platform.processes.startDetached(fromStartFolder(run, state.targetProgram),
                                         {fromStartFolder(run, state.outputPath)},
                                         fromStartFolder(run, state.hostFolder));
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
    pause(run, 100);
    sendKeyEvent(run, stroke->keyCode, true);
    pause(run, 100);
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
        run.platform.ui.showInformation("Information", "WinBasic window not found. Please open WinBasic and retry.");
        return;
    }
    run.platform.desktop.bringToForeground(*window);
    pause(run, 100);
    pressWithControl(run, keyC);
    typeText(run, "CLS");
    pressKey(run, enter);
    typeText(run, "AUTOSAVE ");
    typeDoubleQuote(run);
    typeText(run, run.state.programName);
    typeDoubleQuote(run);
    pressKey(run, enter);
    run.platform.desktop.setClipboardText(run.state.outputText);
    pressWithControl(run, keyV);
    pressKey(run, run.directives.autoRun ? f2 : f1);
}

void deliverResult(Run& run) {
    RunState& state = run.state;
    if (!run.platform.files.replaceFile(state.outputPath, state.outputText))
        reportFatal(run, " cant open " + state.outputPath);
    run.files.lineMap.reset();

    if (run.directives.winBasic) {
        if (state.tillerMode) {
            sendToInterpreterWindow(run);
            return;
        }
        requireTargetProgram(run, "Halyard");
        startTargetProgram(run);
        return;
    }
    if (state.tillerMode && !run.directives.targetFound)
        reportFatal(run, "A 'target  entry not found. Cannot send file to Tiller.\r\nPlease add the 'target and retry.\r\n");
    requireTargetProgram(run, "Tiller");
    if (!state.pioCheckMode) startTargetProgram(run);
}

}  // namespace corvane
