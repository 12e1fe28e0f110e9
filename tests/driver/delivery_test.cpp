#include "driver/delivery.h"

#include <gtest/gtest.h>

#include "backends/recording/recording.h"
#include "preproc/run.h"

namespace corvane {
namespace {

using Events = std::vector<std::string>;

class InterpreterWindow : public ::testing::Test {
protected:
    InterpreterWindow() {
        run.state.programName = "MY_PROG";
        run.state.outputText = "PRINT 1\r\n";
        // Each layout entry gives a character's key code and shift state; with state 1 the key is
        // pressed while 0x10 is held down.
        recording.desktop.layout[U'"'] = {0xDE, 1};
        recording.desktop.layout[U'_'] = {0xBD, 1};
        recording.desktop.windows = {{7, "WinBasic - one", true}, {8, "Notes", true}};
    }
    RecordingPlatform recording;
    // The qualified name is needed because testing::Test has a member called Run that hides the
    // type. The member stands after recording, whose platform it is built from.
    corvane::Run run{recording.platform};
};

Events pressed(const std::string& key, int delay) {
    return {"down " + key, "pause " + std::to_string(delay), "up " + key, "pause " + std::to_string(delay)};
}

Events withControl(const std::string& key) {
    Events events{"down 0xA2", "pause 100"};
    for (const std::string& event : pressed(key, 100)) events.push_back(event);
    events.insert(events.end(), {"up 0xA2", "pause 100"});
    return events;
}

// Takes the character's own byte as the key code, which suits the capitals, digits and spaces used
// here, but not the underscore or the double quote.
Events typed(const std::string& text, int delay) {
    Events events;
    for (char c : text) {
        char code[8];
        std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned char>(c));
        for (const std::string& event : pressed(code, delay)) events.push_back(event);
    }
    return events;
}

Events doubleQuote() { return {"down 0x10", "pause 100", "down 0xDE", "pause 100", "up 0xDE", "up 0x10"}; }

Events expectedSequence(const std::string& lastKey) {
    Events events{"foreground 7", "pause 100"};
    auto add = [&](const Events& more) { events.insert(events.end(), more.begin(), more.end()); };
    add(withControl("0x43"));
    add(typed("CLS", 50));
    add(pressed("0x0D", 100));
    add(typed("AUTOSAVE ", 50));
    add(doubleQuote());
    add(typed("MY", 50));
    add({"down 0x10", "down 0xBD", "pause 50", "up 0xBD", "up 0x10", "pause 50"});  // the underscore
    add(typed("PROG", 50));
    add(doubleQuote());
    add(pressed("0x0D", 100));
    // The program reaches the clipboard only after the AUTOSAVE line is finished, and directly
    // before the keys that paste it.
    add({"clipboard PRINT 1\r\n"});
    add(withControl("0x56"));
    add(pressed(lastKey, 100));
    return events;
}

TEST_F(InterpreterWindow, ReceivesTheCommandsThenThePastedProgram) {
    sendToInterpreterWindow(run);
    EXPECT_EQ(recording.desktop.events, expectedSequence("0x70"));
}

TEST_F(InterpreterWindow, AutoRunEndsWithF2) {
    run.directives.autoRun = true;
    sendToInterpreterWindow(run);
    EXPECT_EQ(recording.desktop.events, expectedSequence("0x71"));
}

TEST_F(InterpreterWindow, KeyDelayPacesTypedCharacters) {
    run.directives.windowDelay = 7;
    typeText(run, "A1 ");
    EXPECT_EQ(recording.desktop.events, typed("A1 ", 7));
}

// Window 3 is hidden, 4 differs in letter case and 5 does not begin with the name, so of the
// matches 1 and 2 the later one wins.
TEST_F(InterpreterWindow, TheLastVisibleMatchIsUsed) {
    recording.desktop.windows = {{1, "WinBasic a", true}, {2, "WinBasic b", true}, {3, "WinBasic c", false},
                                 {4, "winbasic d", true}, {5, "My WinBasic", true}};
    EXPECT_EQ(findInterpreterWindow(run), 2u);
}

TEST_F(InterpreterWindow, ModifierOnlyForASingleShiftState) {
    recording.desktop.layout[U'"'] = {0x32, 6};  // Control with Alt: no modifier is pressed
    typeDoubleQuote(run);
    EXPECT_EQ(recording.desktop.events, (Events{"pause 100", "down 0x32", "pause 100", "up 0x32"}));
}

TEST_F(InterpreterWindow, MissingWindowShowsTheInformationBoxOnly) {
    recording.desktop.windows = {{1, "Notes", true}};
    sendToInterpreterWindow(run);
    EXPECT_TRUE(recording.desktop.events.empty());
    EXPECT_EQ(recording.ui.information, Events{"Information: WinBasic window not found. Please open WinBasic and retry."});
}

}  // namespace
}  // namespace corvane
