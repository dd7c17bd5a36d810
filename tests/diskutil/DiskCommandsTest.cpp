#include "diskutil/DiskCommands.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Failure.h"
#include "support/ContextRig.h"
#include "support/FailureOf.h"
#include "support/ScreenCompare.h"
#include "support/Texts.h"

namespace kartolino::test {
namespace {

bool format(ContextRig& rig) {
    return rig.run([&] { formatDiskette(rig.context); });
}

// A screen full of other cells, so that every cell that is not cleared shows; colours 7 on 0
// and the cursor hidden at 1, 1, as the menu leaves them.
void startOnFilledScreen(ContextRig& rig) {
    fillScreen(rig.console, '#', 4, 1);
    rig.console.setColours(7, 0);
    rig.console.locate(1, 1);
    rig.console.showCursor(false);
}

// What the console shows and which colours are in force when the shell gets its command.
struct AtCommand {
    Screen screen;
    std::uint8_t attribute = 0;
};

void recordAtCommand(ContextRig& rig, AtCommand& at) {
    rig.shell.output = [&at](Console& console, std::string_view) {
        at.screen = console.screen();
        at.attribute = console.attribute();
    };
}

bool allBlank(const Screen& screen) {
    for (int r = 1; r <= screenRows; ++r) {
        if (screen.rowText(r) != blanks(80)) return false;
    }
    return true;
}

const std::string formatTitle =
    "-------------------Formatieren von Disketten------------------------";

TEST(FormatDiskette, ShowsTheChoiceOnTheClearedScreen) {
    ContextRig rig;
    startOnFilledScreen(rig);
    EXPECT_FALSE(format(rig));

    ASSERT_EQ(formatTitle.size(), 68u);
    EXPECT_EQ(rig.row(4), blanks(5) + "╔" + repeat("═", 67) + "╗" + blanks(6));
    // The title's last dash stands in place of the frame's right edge.
    EXPECT_EQ(rig.row(5), blanks(5) + "║" + formatTitle + blanks(6));
    EXPECT_EQ(rig.row(6), blanks(5) + "╚" + repeat("═", 67) + "╝" + blanks(6));
    EXPECT_EQ(rig.row(10), blanks(9) + "Formateinstellung :" +
                               "  a --->  360KB         Lw.   360KB " + blanks(16));
    EXPECT_EQ(rig.row(11), blanks(28) + "  b --->  360KB         Lw.   1,2MB " + blanks(16));
    EXPECT_EQ(rig.row(12), blanks(28) + "  c --->  1.2MB         Lw.   1,2MB " + blanks(16));
    EXPECT_EQ(rig.row(20), " Zurück zum Hauptmenue mit beliebiger Taste" + blanks(37));
    for (int r : {1, 2, 3, 7, 8, 9, 13, 14, 15, 16, 19, 21, 25}) {
        EXPECT_EQ(rig.row(r), blanks(80)) << "row " << r;
    }

    EXPECT_EQ(rig.coloursOf(4, 1, 80), "7/0");
    EXPECT_EQ(rig.coloursOf(5, 7, 74), "7/0");
    EXPECT_EQ(rig.coloursOf(10, 10, 28), "7/0");
    for (int r : {10, 11, 12}) EXPECT_EQ(rig.coloursOf(r, 29, 64), "15/0") << "row " << r;
    EXPECT_EQ(rig.coloursOf(20, 1, 80), "7/0");
    EXPECT_EQ(rig.console.attribute(), makeAttr(7, 0)) << "the key is read in light grey";
}

// Each choice asks its question over a bar on row 15; J or j hands its command line to the
// interpreter on a screen cleared in bright white.
TEST(FormatDiskette, EachChoiceAsksItsQuestionAndJRunsItsCommandLine) {
    struct Case {
        const char* choice;
        std::string question;
        std::string commandLine;
    };
    const Case cases[] = {
        {"a", " Format < A für 360 KB  Lw. 360KB gewählt> korrekt?  J/N ", "Format a:"},
        {"A", " Format < A für 360 KB  Lw. 360KB gewählt> korrekt?  J/N ", "Format a:"},
        {"b", " Format < B für 360KB   Lw. 1.2MB gewählt> korrekt?  J/N ", "Format a:/4"},
        {"B", " Format < B für 360KB   Lw. 1.2MB gewählt> korrekt?  J/N ", "Format a:/4"},
        {"c", " Format < C für 1,2MB   Lw. 1,2MB gewählt> korrekt?  J/N ", "Format a:"},
        {"C", " Format < C für 1,2MB   Lw. 1,2MB gewählt> korrekt?  J/N ", "Format a:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        ASSERT_EQ(cellCount(c.question), 57);
        ContextRig asking;
        startOnFilledScreen(asking);
        asking.terminal.type(c.choice);
        EXPECT_FALSE(format(asking));
        EXPECT_EQ(asking.row(15), blanks(11) + c.question + blanks(12));
        EXPECT_EQ(asking.coloursOf(15, 5, 11), "0/7");
        EXPECT_EQ(asking.coloursOf(15, 12, 68), "15/0");
        EXPECT_EQ(asking.coloursOf(15, 69, 74), "0/7");
        EXPECT_EQ(asking.colours(15, 4), "7/0");
        EXPECT_EQ(asking.colours(15, 75), "7/0");
        EXPECT_TRUE(asking.shell.commandLines.empty());

        for (const char* yes : {"j", "J"}) {
            ContextRig rig;
            AtCommand at;
            recordAtCommand(rig, at);
            startOnFilledScreen(rig);
            rig.terminal.type(c.choice).type(yes).type("x");
            EXPECT_TRUE(format(rig));
            EXPECT_EQ(rig.shell.commandLines, std::vector<std::string>{c.commandLine});
            EXPECT_TRUE(allBlank(at.screen));
            EXPECT_EQ(at.screen.cellAt(25, 80).attr, makeAttr(15, 0));
            EXPECT_EQ(at.attribute, makeAttr(15, 0));
            EXPECT_EQ(rig.terminal.pendingKeys(), 1u) << "it returns when the command ends";
        }
    }
}

TEST(FormatDiskette, AKeyOutsideTheChoiceReturnsAtOnce) {
    const std::vector<std::function<void(HeadlessTerminal&)>> keys = {
        [](HeadlessTerminal& t) { t.type("x"); },
        [](HeadlessTerminal& t) { t.type("d"); },
        [](HeadlessTerminal& t) { t.type("j"); },
        [](HeadlessTerminal& t) { t.type("\r"); },
        [](HeadlessTerminal& t) { t.type("\x1b"); },
        [](HeadlessTerminal& t) { t.press(scan::up); },
        [](HeadlessTerminal& t) { t.press(scan::f1); },
    };
    for (std::size_t i = 0; i < keys.size(); ++i) {
        ContextRig rig;
        startOnFilledScreen(rig);
        keys[i](rig.terminal);
        rig.terminal.type("a");  // stays queued: the choice has been made
        EXPECT_TRUE(format(rig)) << "key " << i;
        EXPECT_EQ(rig.terminal.pendingKeys(), 1u) << "key " << i;
        EXPECT_EQ(rig.row(15), blanks(80)) << "key " << i;
        EXPECT_TRUE(rig.shell.commandLines.empty()) << "key " << i;
    }
}

TEST(FormatDiskette, AnyAnswerButJReturnsWithoutFormatting) {
    const std::vector<std::function<void(HeadlessTerminal&)>> answers = {
        [](HeadlessTerminal& t) { t.type("n"); },
        [](HeadlessTerminal& t) { t.type("N"); },
        [](HeadlessTerminal& t) { t.type("\r"); },
        [](HeadlessTerminal& t) { t.type("\x1b"); },
        [](HeadlessTerminal& t) { t.type("y"); },
        [](HeadlessTerminal& t) { t.press(scan::f10); },
        [](HeadlessTerminal& t) { t.press(scan::altLetter('J')); },
    };
    for (std::size_t i = 0; i < answers.size(); ++i) {
        ContextRig rig;
        startOnFilledScreen(rig);
        rig.terminal.type("c");
        answers[i](rig.terminal);
        EXPECT_TRUE(format(rig)) << "answer " << i;
        EXPECT_TRUE(rig.shell.commandLines.empty()) << "answer " << i;
        // The question stays until the main screen is drawn again.
        EXPECT_EQ(rig.text(15, 12, 68), " Format < C für 1,2MB   Lw. 1,2MB gewählt> korrekt?  J/N ")
            << "answer " << i;
    }
}

TEST(FormatDiskette, AnInterpreterThatCannotStartGoesToTheErrorTrap) {
    ContextRig rig;
    rig.shell.failureNumber = failure::badArgument;
    rig.terminal.type("aj");
    EXPECT_EQ(failureOf([&] { formatDiskette(rig.context); }), failure::badArgument);
}

TEST(ShowDirectory, ListsOnTheClearedScreenUntilAKeyThenClears) {
    ContextRig rig;
    startOnFilledScreen(rig);
    AtCommand at;
    rig.shell.output = [&](Console& console, std::string_view) {
        at.screen = console.screen();
        console.writeTeletype("\r\n Verzeichnis von /adressen\r\n\r\nKUNDEN   ETT\r\n");
    };
    EXPECT_FALSE(rig.run([&] { showDirectory(rig.context); }));
    EXPECT_EQ(rig.shell.commandLines, std::vector<std::string>{"dir *.ETT"});
    EXPECT_TRUE(allBlank(at.screen));
    EXPECT_EQ(rig.text(4, 1, 12), "KUNDEN   ETT");

    // An extended key ends the wait as well.
    ContextRig keyed;
    startOnFilledScreen(keyed);
    keyed.terminal.press(scan::down).type("x");
    EXPECT_TRUE(keyed.run([&] { showDirectory(keyed.context); }));
    EXPECT_EQ(keyed.terminal.pendingKeys(), 1u);
    EXPECT_TRUE(allBlank(keyed.screen()));
}

}  // namespace
}  // namespace kartolino::test
