#include "app/MainScreen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppRig.h"
#include "support/MainScreenCapture.h"

namespace kartolino::test {
namespace {

TEST(MainScreen, EveryCellAndColour) {
    AppRig rig;
    fillScreen(rig.console, 'x', 4, 1);  // the screen is cleared first: nothing of this may stay
    drawMainScreen(rig.console);

    const std::string shade80 = repeat("▓", 80);
    std::vector<std::string> expected(26);
    expected[1] = std::string(19, ' ') + "K    A    R    T    O    L    I    N    O " +
                  std::string(18, ' ') + "▓";
    expected[2] = "█│ Datei │" + repeat("█", 20) + "│ Hilfsprogramme │" + repeat("█", 16) +
                  "│ Quit  │" + repeat("█", 7);
    for (int r = 3; r <= 15; ++r) expected[r] = shade80;
    expected[16] = repeat("▓", 4) + "╔" + repeat("═", 68) + "╗" + repeat("▓", 6);
    expected[17] = repeat("▓", 4) + "║" + std::string(17, ' ') +
                   "Wählen Sie mit den Anfangsbuchstaben" + std::string(15, ' ') + "║░░" +
                   repeat("▓", 4);
    expected[18] = repeat("▓", 4) + "║ " +
                   "< D > Datei    < H > Hilfsprogramm    < Q > QUIT    < F > Hilfe" +
                   std::string(4, ' ') + "║░░" + repeat("▓", 4);
    expected[19] = repeat("▓", 4) + "╚" + repeat("═", 68) + "╝░░" + repeat("▓", 4);
    expected[20] = repeat("▓", 5) + repeat("░", 71) + repeat("▓", 4);
    expected[21] = expected[22] = shade80;
    for (int r = 23; r <= 25; ++r) expected[r] = std::string(80, ' ');
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(rig.row(r), expected[r]) << "row " << r;

    // Highlighted: row 1 up to column 79 and the keys of the hint; everything else 7 on 0.
    struct Highlight {
        int row, from, to;
    };
    const Highlight highlights[] = {
        {1, 1, 79}, {18, 7, 12}, {18, 22, 27}, {18, 45, 50}, {18, 59, 64},
    };
    for (int r = 1; r <= 25; ++r) {
        for (int c = 1; c <= 80; ++c) {
            bool bright = false;
            for (const Highlight& h : highlights) bright |= r == h.row && c >= h.from && c <= h.to;
            ASSERT_EQ(rig.colours(r, c), bright ? "15/0" : "7/0")
                << "row " << r << ", column " << c;
        }
    }
    const CursorState& cursor = rig.screen().cursor();
    EXPECT_TRUE(cursor.visible);
    EXPECT_EQ(cursor.startLine, 7);
    EXPECT_EQ(cursor.endLine, 8);
}

TEST(TitleScreen, EveryCellAndColour) {
    AppRig rig;
    fillScreen(rig.console, 'x', 4, 1);
    rig.console.setColours(7, 0);
    EXPECT_FALSE(rig.run([&] { showTitleScreen(rig.console); }));

    // A row of the title frame: `text` from `column`, the rest of columns 13 to 64 blank.
    auto framed = [](int column, const std::string& text, int cells) {
        return std::string(11, ' ') + "║" + std::string(column - 13, ' ') + text +
               std::string(64 - (column + cells - 1), ' ') + "║" + std::string(15, ' ');
    };
    const std::string blank80(80, ' ');
    const std::string edge = repeat("═", 52);
    std::vector<std::string> expected(26, blank80);
    expected[4] = std::string(11, ' ') + "╔" + edge + "╗" + std::string(15, ' ');
    for (int r = 5; r <= 15; ++r) expected[r] = framed(13, "", 0);
    expected[5] = framed(27, "  K A R T O L I N O  ", 21);
    expected[6] = framed(27, "        die", 11);
    expected[12] = framed(23, "A D R E S S V E R W A L T U N G", 31);
    expected[13] = framed(24, "       Version  1.0", 19);
    expected[16] = std::string(11, ' ') + "╚" + edge + "╝" + std::string(15, ' ');
    expected[21] = std::string(22, ' ') + "    Weiter mit einer Taste" + std::string(32, ' ');
    for (int r = 1; r <= 25; ++r) {
        if (r >= 8 && r <= 10) continue;  // the emblem
        if (r == 15) continue;            // the maker's line
        EXPECT_EQ(rig.row(r), expected[r]) << "row " << r;
    }

    // The emblem: three rows of 23 block cells in columns 27 to 49; the maker's line of 25
    // characters with the year from column 24.
    for (int r = 8; r <= 10; ++r) {
        EXPECT_EQ(rig.text(r, 1, 26), framed(13, "", 0).substr(0, 11) + "║" + std::string(14, ' '));
        for (int c = 27; c <= 49; ++c) {
            const std::string cell = rig.text(r, c, c);
            EXPECT_TRUE(cell == "█" || cell == "▀" || cell == "▄" || cell == " ")
                << "row " << r << ", column " << c << ": " << cell;
        }
        EXPECT_NE(rig.text(r, 27, 49), std::string(23, ' '));
        EXPECT_EQ(rig.text(r, 50, 80), std::string(15, ' ') + "║" + std::string(15, ' '));
    }
    EXPECT_NE(rig.text(15, 24, 48).find("2026"), std::string::npos);
    EXPECT_NE(rig.text(15, 24, 24), " ");
    EXPECT_EQ(rig.text(15, 49, 80), std::string(16, ' ') + "║" + std::string(15, ' '));

    for (int r = 1; r <= 25; ++r) {
        for (int c = 1; c <= 80; ++c) {
            const bool bright = r == 5 && c >= 27 && c <= 47;
            ASSERT_EQ(rig.colours(r, c), bright ? "15/0" : "7/0")
                << "row " << r << ", column " << c;
        }
    }
}

// The title screen takes any key; of an extended key nothing reaches the main menu (the up
// arrow's scan code is the code of "H").
TEST(TitleScreen, AnyKeyLeadsToTheMainScreen) {
    const std::vector<std::function<void(HeadlessTerminal&)>> keys = {
        [](HeadlessTerminal& t) { t.type("h"); },
        [](HeadlessTerminal& t) { t.type("\r"); },
        [](HeadlessTerminal& t) { t.press(scan::up); },
        [](HeadlessTerminal& t) { t.press(scan::f1); },
    };
    const Screen expected = mainScreen();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        AppRig rig;
        keys[i](rig.terminal);
        EXPECT_FALSE(rig.run([&] { runTitleAndMenu(rig.context); }));
        EXPECT_EQ(differences(rig.screen(), expected), "") << "key " << i;
    }
}

TEST(MainKeyLoop, IgnoresKeysThatAreNoCommandWithoutRedrawOrSound) {
    AppRig rig;
    drawMainScreen(rig.console);
    const Screen before = rig.screen();
    rig.terminal.type("x1 \r\x1b\tä").press(scan::up).press(scan::f1).press(scan::altLetter('D'));

    EXPECT_FALSE(rig.run([&] { mainKeyLoop(rig.context); }));
    EXPECT_EQ(rig.terminal.pendingKeys(), 0u);
    EXPECT_EQ(differences(rig.screen(), before), "");
    EXPECT_EQ(rig.terminal.beeps(), 0);
}

TEST(MainKeyLoop, LettersOpenTheirBoxInEitherCase) {
    struct Case {
        const char* key;
        int row, from, to;
        const char* shows;
    };
    const Case cases[] = {
        {"D", 4, 3, 19, "Eingeben Adressen"},        {"d", 4, 3, 19, "Eingeben Adressen"},
        {"H", 4, 26, 38, "  Verzeichnis"},           {"h", 4, 26, 38, "  Verzeichnis"},
        {"F", 6, 27, 49, "H I L F E  -  S E I T E"}, {"f", 6, 27, 49, "H I L F E  -  S E I T E"},
        {"Q", 6, 55, 71, "Sind Sie sicher? "},       {"q", 6, 55, 71, "Sind Sie sicher? "},
    };
    for (const Case& c : cases) {
        AppRig rig;
        drawMainScreen(rig.console);
        rig.terminal.type(c.key);
        EXPECT_FALSE(rig.run([&] { mainKeyLoop(rig.context); }));
        EXPECT_EQ(rig.text(c.row, c.from, c.to), c.shows) << "key " << c.key;
    }
}

// After a command the loop returns and the main screen is drawn again from scratch, also over
// a box that restores nothing (the help page).
TEST(MainKeyLoop, ReturnsAfterACommandAndTheMainScreenIsDrawnAgain) {
    AppRig rig;
    drawMainScreen(rig.console);
    rig.terminal.type("xfz");
    EXPECT_TRUE(rig.run([&] { mainKeyLoop(rig.context); }));
    EXPECT_EQ(rig.text(6, 27, 49), "H I L F E  -  S E I T E");

    AppRig program;
    program.terminal.type(" fz");
    EXPECT_FALSE(program.run([&] { runTitleAndMenu(program.context); }));
    EXPECT_EQ(differences(program.screen(), mainScreen()), "");
}

}  // namespace
}  // namespace kartolino::test
