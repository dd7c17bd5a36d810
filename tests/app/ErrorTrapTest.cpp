#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "AppRig.h"
#include "app/MainScreen.h"
#include "app/Menus.h"
#include "app/StartUp.h"
#include "platform/Failure.h"
#include "screen/ScreenKit.h"
#include "support/MainScreenCapture.h"

namespace kartolino::test {
namespace {

const std::string titleRow21 =
    std::string(22, ' ') + "    Weiter mit einer Taste" + std::string(32, ' ');

// A program flow made of steps: the first run of the flow does the first step, the run after
// the first failure the second, and so on.
struct Steps {
    std::vector<ProgramFlow> steps;
    std::size_t runs = 0;

    ProgramFlow flow() {
        return [this](Context& context, ProgramRun& run) { steps.at(runs++)(context, run); };
    }
};

ProgramFlow failWith(int number) {
    return [number](Context&, ProgramRun&) { throw Failure(number); };
}

const ProgramFlow finish = [](Context&, ProgramRun&) {};

// The delete dialog over the open utilities menu, then a failure in the colours that the
// dialog left in force. `atFailure` gets the screen as it stands at the failure.
ProgramFlow deleteDialogFailsWith(int number, int foreground = 7, int background = 0,
                                  Screen* atFailure = nullptr) {
    return [=](Context& context, ProgramRun&) {
        Console& console = context.console;
        drawMainScreen(console);
        drawUtilitiesMenu(console);
        drawFrame(console, {39, 6, 75, 11}, "░"_cp);
        console.locate(8, 41);
        console.print("Zu löschende Datei: KUNDEN"_cp);
        console.setColours(foreground, background);
        if (atFailure) *atFailure = console.screen();
        throw Failure(number);
    };
}

struct TrapRig : AppRig {
    ProgramRun run;
    Steps steps;

    // True when the flow ended; false when the script ran out while a key was awaited.
    bool runSteps(std::vector<ProgramFlow> flowSteps) {
        steps.steps = std::move(flowSteps);
        return AppRig::run([&] { runWithErrorTrap(context, run, steps.flow()); });
    }
};

TEST(ErrorTrap, FileNotFoundShowsTheErrorWindowExactlyOverTheDeleteDialog) {
    TrapRig rig;
    EXPECT_FALSE(rig.runSteps({deleteDialogFailsWith(failure::fileNotFound, 0, 7)}));

    auto inside = [](const std::string& text) {
        return "║" + std::string(7, ' ') + text + std::string(28 - cellCount(text), ' ') + "║░░";
    };
    const std::vector<std::string> expected = {
        "╔" + repeat("═", 14) + "Fehler" + repeat("═", 15) + "╗▓▓",
        "║" + std::string(35, ' ') + "║░░",
        inside("Datei nicht gefunden."),
        inside("    Neue Angaben."),
        inside("Bitte Taste drücken."),
        "╚" + repeat("═", 35) + "╝░░",
        "▓" + repeat("░", 38),
    };
    for (int r = 6; r <= 12; ++r) EXPECT_EQ(rig.text(r, 39, 77), expected[r - 6]) << "row " << r;
    // The window is drawn in the colours of the failed function: the trap sets none.
    EXPECT_EQ(rig.coloursOf(6, 39, 75), "0/7");
    EXPECT_EQ(rig.coloursOf(8, 39, 77), "0/7");
    EXPECT_EQ(rig.coloursOf(12, 40, 77), "0/7");
    EXPECT_EQ(rig.run.reentryFlag, 1);
}

// Only 53 and 57 show the window and set the re-entry flag; for other numbers the trap waits
// over the screen as the failure left it. A typed-ahead key of any kind ends the wait, and
// then the utilities menu and the dialog are gone: the main screen is whole again.
TEST(ErrorTrap, ShowsTheWindowOnlyFor53And57AndRepairsTheMainScreenAfterAnyKey) {
    struct Case {
        int number;
        bool window;
        std::function<void(HeadlessTerminal&)> key;
    };
    const Case cases[] = {
        {failure::fileNotFound, true, [](HeadlessTerminal& t) { t.type("x"); }},
        {failure::deviceIoError, true, [](HeadlessTerminal& t) { t.press(scan::up); }},
        {failure::fileExists, false, [](HeadlessTerminal& t) { t.press(scan::f1); }},
        {failure::printerNotReady, false, [](HeadlessTerminal& t) { t.type("\r"); }},
        {failure::writeProtected, false, [](HeadlessTerminal& t) { t.type("\x1b"); }},
    };
    for (const Case& c : cases) {
        TrapRig waiting;
        Screen atFailure;
        EXPECT_FALSE(waiting.runSteps({deleteDialogFailsWith(c.number, 7, 0, &atFailure)}));
        if (c.window) {
            EXPECT_EQ(waiting.text(8, 47, 67), "Datei nicht gefunden.") << c.number;
        } else {
            EXPECT_EQ(differences(waiting.screen(), atFailure), "") << c.number;
        }

        TrapRig rig;
        c.key(rig.terminal);
        EXPECT_TRUE(rig.runSteps({deleteDialogFailsWith(c.number), finish})) << c.number;
        EXPECT_EQ(rig.terminal.pendingKeys(), 0u);
        EXPECT_EQ(differences(rig.screen(), mainScreen()), "") << c.number;
        EXPECT_EQ(rig.run.reentryFlag, c.window ? 1 : 0) << c.number;
    }
}

// mainFlow after the trap: with the flag 0 the title screen comes first; with the flag 1 the
// main key loop runs once over the repaired screen, and the title follows its command.
TEST(ErrorTrap, ReentryLeadsToTheTitleOrFirstToTheMainKeyLoop) {
    struct Case {
        int number;
        const char* keys;  // the first ends the trap's wait
        bool showsTitle;
    };
    const Case cases[] = {
        {failure::fileExists, "x", true},
        {failure::fileNotFound, "x", false},      // the key loop waits
        {failure::fileNotFound, "xa\r", false},   // ... and ignores what is no command
        {failure::fileNotFound, "xafz", true},    // the help page, then the title once
        {failure::fileNotFound, "xafz ", false},  // then the main menu
    };
    for (const Case& c : cases) {
        TrapRig rig;
        rig.terminal.type(c.keys);
        EXPECT_FALSE(rig.runSteps({deleteDialogFailsWith(c.number), mainFlow}));
        if (c.showsTitle) {
            EXPECT_EQ(rig.row(21), titleRow21) << c.number << " " << c.keys;
        } else {
            EXPECT_EQ(differences(rig.screen(), mainScreen()), "") << c.number << " " << c.keys;
        }
    }
}

TEST(ErrorTrap, AfterA53EveryLaterFailureLeadsToTheMainKeyLoopFirst) {
    TrapRig rig;
    const ProgramFlow laterCommandFails = [](Context& context, ProgramRun&) {
        drawMainScreen(context.console);
        throw Failure(failure::fileExists);
    };
    rig.terminal.type("ab");
    EXPECT_FALSE(rig.runSteps({failWith(failure::fileNotFound), laterCommandFails, mainFlow}));
    EXPECT_EQ(rig.steps.runs, 3u);
    EXPECT_EQ(rig.run.reentryFlag, 1);
    EXPECT_EQ(differences(rig.screen(), mainScreen()), "") << "the title screen was shown";
}

// However many failures follow one another, the loop starts the flow afresh each time.
TEST(ErrorTrap, ManyFailuresInARowDoNotPileUp) {
    TrapRig rig;
    std::vector<ProgramFlow> steps(2000, failWith(failure::fileExists));
    steps.push_back(finish);
    rig.terminal.type(std::string(2000, 'k'));
    EXPECT_TRUE(rig.runSteps(std::move(steps)));
    EXPECT_EQ(rig.steps.runs, 2001u);
}

// A function that narrowed the text window does not keep the trap and the title screen from
// the rows outside it.
TEST(ErrorTrap, WidensATextWindowThatTheFailedFunctionLeft) {
    TrapRig rig;
    const ProgramFlow listFails = [](Context& context, ProgramRun&) {
        drawMainScreen(context.console);
        context.console.setTextWindow(5, 20);
        throw Failure(failure::printerNotReady);
    };
    rig.terminal.type("x");
    EXPECT_FALSE(rig.runSteps({listFails, mainFlow}));
    EXPECT_EQ(rig.row(21), titleRow21);
    EXPECT_EQ(rig.row(2), std::string(80, ' '));
}

// The keyboard fails while the trap waits: the trap runs again with that failure's number;
// when it keeps failing, the program ends with the failure instead of spinning.
class FailingKeyboard : public HeadlessTerminal {
  public:
    int failuresLeft = 0;
    std::optional<KeyEvent> nextKey(std::optional<Millis> deadline, int alsoWakeOn) override {
        if (failuresLeft > 0) {
            --failuresLeft;
            throw Failure(failure::deviceIoError);
        }
        return HeadlessTerminal::nextKey(deadline, alsoWakeOn);
    }
};

TEST(ErrorTrap, AFailureInsideTheTrapGoesToTheTrapAgain) {
    BasicAppRig<FailingKeyboard> rig;
    ProgramRun run;
    Steps steps{{failWith(failure::fileExists), finish}};
    rig.terminal.failuresLeft = 1;
    EXPECT_FALSE(rig.run([&] { runWithErrorTrap(rig.context, run, steps.flow()); }));
    EXPECT_EQ(rig.text(8, 47, 67), "Datei nicht gefunden.");
    EXPECT_EQ(run.reentryFlag, 1);
    rig.terminal.type("k");
    EXPECT_TRUE(rig.run([&] { runWithErrorTrap(rig.context, run, steps.flow()); }));

    BasicAppRig<FailingKeyboard> broken;
    ProgramRun brokenRun;
    Steps brokenSteps{{failWith(failure::fileExists), finish}};
    broken.terminal.failuresLeft = 1000;
    int ended = 0;
    try {
        runWithErrorTrap(broken.context, brokenRun, brokenSteps.flow());
    } catch (const Failure& f) {
        ended = f.number();
    }
    EXPECT_EQ(ended, failure::deviceIoError);
    EXPECT_EQ(brokenSteps.runs, 1u);
}

TEST(StartProgram, ShowsTheTitleScreenThenTheMainMenu) {
    AppRig rig;
    rig.console.setColours(4, 1);
    rig.console.print("left over");
    EXPECT_FALSE(rig.run([&] { startProgram(rig.context); }));
    EXPECT_EQ(rig.text(5, 27, 47), "  K A R T O L I N O  ");
    EXPECT_EQ(rig.row(1), std::string(80, ' '));
    EXPECT_EQ(rig.coloursOf(1, 1, 80), "7/0");

    AppRig started;
    started.terminal.press(scan::f1);
    EXPECT_FALSE(started.run([&] { startProgram(started.context); }));
    EXPECT_EQ(differences(started.screen(), mainScreen()), "");
}

}  // namespace
}  // namespace kartolino::test
