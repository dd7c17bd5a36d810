#include "screen/ScreenKit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Cp437.h"
#include "support/ContextRig.h"
#include "support/ScreenCompare.h"
#include "support/Texts.h"

namespace kartolino::test {
namespace {

// The screens are drawn over "x" in 2 on 0, so that every cell a drawing leaves alone shows.
TEST(DrawFrame, FrameAndShadowReachColumn80WithoutScrolling) {
    ContextRig rig;
    fillScreen(rig.console, 'x', 2, 0);
    rig.console.setColours(7, 1);
    drawFrame(rig.console, {48, 3, 78, 8}, "░"_cp);

    const std::string inner = "xx║" + std::string(29, ' ') + "║░░";
    const std::vector<std::string> expected = {
        std::string(35, 'x'),             // row 2: above the frame
        "xx╔" + repeat("═", 29) + "╗xx",  // row 3: no shadow beside the top edge
        inner,
        inner,
        inner,
        inner,                            // rows 4 to 7
        "xx╚" + repeat("═", 29) + "╝░░",  // row 8
        "xxx" + repeat("░", 32),          // row 9: from column x1 + 1 to 80
        std::string(35, 'x'),             // row 10
    };
    for (int r = 2; r <= 10; ++r) {
        EXPECT_EQ(rig.text(r, 46, 80), expected[r - 2]) << "row " << r;
    }
    EXPECT_EQ(rig.row(1), std::string(80, 'x')) << "the screen scrolled";
    EXPECT_EQ(rig.row(25), std::string(80, 'x'));
    EXPECT_EQ(rig.text(5, 1, 47), std::string(47, 'x'));
    // Frame, interior and shadow are all in the colours in force.
    EXPECT_EQ(rig.coloursOf(3, 48, 78), "7/1");
    EXPECT_EQ(rig.coloursOf(5, 48, 80), "7/1");
    EXPECT_EQ(rig.coloursOf(9, 49, 80), "7/1");
    EXPECT_EQ(rig.colours(9, 48), "2/0");
    EXPECT_EQ(rig.colours(3, 79), "2/0");
}

TEST(DrawFrame, BlankShadowIsWrittenInTheColoursInForce) {
    ContextRig rig;
    fillScreen(rig.console, 'x', 2, 0);
    rig.console.setColours(7, 4);
    drawFrame(rig.console, {1, 1, 4, 3}, " ");

    EXPECT_EQ(rig.text(1, 1, 7), "╔══╗xxx");
    EXPECT_EQ(rig.text(2, 1, 7), "║  ║  x");
    EXPECT_EQ(rig.text(3, 1, 7), "╚══╝  x");
    EXPECT_EQ(rig.text(4, 1, 7), "x     x");
    EXPECT_EQ(rig.colours(2, 5), "7/4");
    EXPECT_EQ(rig.colours(4, 6), "7/4");
}

TEST(DrawShadowWindow, ClearsUpToX2AndCastsItsShadowFromThere) {
    ContextRig rig;
    fillScreen(rig.console, 'x', 2, 0);
    rig.console.setColours(7, 0);
    drawShadowWindow(rig.console, {10, 5, 19, 8}, "▓x"_cp);  // only the first character counts

    const std::vector<std::string> expected = {
        "xxxxxxxxxxxxxxx",                    // row 4
        "x" + std::string(10, ' ') + "xxxx",  // row 5: columns 10 to 19, no shadow yet
        "x" + std::string(10, ' ') + "▓▓xx",  // rows 6 to 8: shadow in columns 20 and 21
        "x" + std::string(10, ' ') + "▓▓xx",
        "x" + std::string(10, ' ') + "▓▓xx",
        "xx" + repeat("▓", 11) + "xx",  // row 9: columns 11 to 21
        "xxxxxxxxxxxxxxx",              // row 10
    };
    for (int r = 4; r <= 10; ++r) {
        EXPECT_EQ(rig.text(r, 9, 23), expected[r - 4]) << "row " << r;
    }
}

// A frame and a window on one rectangle take the same cells, and withShadow names exactly the
// cells they change: the rectangle, two columns on its right and one row below.
TEST(Rectangle, FrameAndWindowTakeTheCellsThatWithShadowNames) {
    const Rectangle r{30, 10, 41, 14};
    const Area area = withShadow(r);
    for (bool frame : {true, false}) {
        SCOPED_TRACE(frame ? "frame" : "window");
        ContextRig rig;
        fillScreen(rig.console, 'x', 2, 0);
        rig.console.setColours(7, 0);
        frame ? drawFrame(rig.console, r, "▓"_cp) : drawShadowWindow(rig.console, r, "▓"_cp);
        for (int row = 1; row <= 25; ++row) {
            for (int column = 1; column <= 80; ++column) {
                const bool inArea = row >= area.firstRow && row <= area.lastRow &&
                                    column >= area.column && column < area.column + area.width;
                // The two corners of the area that the shadow leaves out.
                const bool leftOut =
                    (row == r.y1 && column > r.x2) || (row == area.lastRow && column == r.x1);
                ASSERT_EQ(rig.colours(row, column) == "7/0", inArea && !leftOut)
                    << row << "," << column;
            }
        }
    }
}

TEST(EntryForKey, TheEntryOfTheLetterInEitherCase) {
    struct Entry {
        char letter;
        int number;
    };
    const Entry table[] = {{'A', 1}, {'B', 2}};
    const Entry* none = nullptr;
    EXPECT_EQ(entryForKey(table, "a"), &table[0]);
    EXPECT_EQ(entryForKey(table, "B"), &table[1]);
    EXPECT_EQ(entryForKey(table, "c"), none);
    EXPECT_EQ(entryForKey(table, extendedKey('A')), none);
    EXPECT_EQ(entryForKey(table, "ab"), none);
}

TEST(WaitForKey, HidesTheCursorAtTheTopLeftAndGivesKeysUnconverted) {
    ContextRig rig;
    rig.console.setSoftKey(1, "ok");
    rig.terminal.type("a").press(scan::up).press(scan::f1).press(scan::f10);
    rig.console.locate(12, 40);
    rig.console.showCursor(true);

    EXPECT_EQ(waitForKey(rig.console), "a");
    const CursorState& cursor = rig.screen().cursor();
    EXPECT_EQ(cursor.row, 1);
    EXPECT_EQ(cursor.column, 1);
    EXPECT_FALSE(cursor.visible);
    EXPECT_EQ(waitForKey(rig.console), extendedKey(scan::up));
    // A function key with a soft string gives that string one character at a time.
    EXPECT_EQ(waitForKey(rig.console), "o");
    EXPECT_EQ(waitForKey(rig.console), "k");
    EXPECT_EQ(waitForKey(rig.console), extendedKey(scan::f10));
}

TEST(IsLetterKey, EitherCaseOfTheLetterAndNothingElse) {
    struct Case {
        Key key;
        bool matchesJ;
    };
    const Case cases[] = {
        {"J", true},
        {"j", true},
        {"N", false},
        {"", false},
        {"jj", false},
        {extendedKey('J'), false},  // an extended key whose scan code happens to be "J"
        {Key(1, '\0'), false},      // what readKey gives for an extended key
    };
    for (const Case& c : cases) EXPECT_EQ(isLetterKey(c.key, 'J'), c.matchesJ) << c.key.size();
}

TEST(PauseSeconds, WaitsTheTimeAndLeavesTypedKeysQueued) {
    ContextRig rig;
    rig.terminal.type("ab");
    pauseSeconds(rig.console, 2);
    EXPECT_EQ(rig.terminal.elapsed(), Terminal::Millis(2000));
    EXPECT_EQ(rig.terminal.pendingKeys(), 2u);
    EXPECT_EQ(rig.console.waitKey(), "a");
}

TEST(ShowInputTooLong, ShowsTheNoticeForTwoSecondsThenBlanksColumns5To78) {
    ContextRig rig;
    fillScreen(rig.console, 'x', 2, 0);
    rig.console.setColours(7, 0);
    showInputTooLong(rig.console);

    ASSERT_EQ(rig.terminal.pauses.size(), 1u);
    const Screen& during = rig.terminal.pauses.front().screen;
    EXPECT_EQ(during.text(15, 1, 80),
              "xxxx" + std::string(26, ' ') + "Eingabe zu lang" + std::string(30, ' ') + "xxxxx");
    EXPECT_EQ(rig.terminal.elapsed(), Terminal::Millis(2000));
    EXPECT_EQ(rig.row(15), "xxxx" + std::string(74, ' ') + "xx");
    for (int r : {14, 16}) EXPECT_EQ(rig.row(r), std::string(80, 'x'));
}

}  // namespace
}  // namespace kartolino::test
