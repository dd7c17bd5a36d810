#include "platform/Console.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/Cp437.h"
#include "platform/Failure.h"
#include "platform/HeadlessTerminal.h"
#include "support/HeadlessRig.h"
#include "support/Texts.h"

namespace kartolino {
namespace {

using test::blanks;

using test::HeadlessRig;

TEST(ConsoleWriting, WriteEndingInColumn80NeverScrolls) {
    HeadlessRig rig;
    rig.console.locate(25, 1);
    rig.console.print(std::string(80, 'x'));
    EXPECT_EQ(rig.row(25), std::string(80, 'x'));
    EXPECT_EQ(rig.console.screen().cursor().column, 80);
    rig.console.print("y");  // the next character goes below: the screen scrolls now
    EXPECT_EQ(rig.row(24), std::string(80, 'x'));
    EXPECT_EQ(rig.row(25), "y" + blanks(79));
}

TEST(ConsoleWriting, LineEndOnWindowBottomScrollsOnlyTheWindow) {
    HeadlessRig rig;
    for (int r = 1; r <= 25; ++r) {
        rig.console.locate(r, 1);
        rig.console.print(std::string(1, static_cast<char>('A' + r - 1)));
    }
    rig.console.setTextWindow(8, 16);
    rig.console.locate(16, 5);
    rig.console.printLine("z");
    EXPECT_EQ(rig.row(7)[0], 'G');
    EXPECT_EQ(rig.row(8)[0], 'I');  // row 9's text moved up
    EXPECT_EQ(rig.row(15), "P   z" + blanks(75));
    EXPECT_EQ(rig.row(16), blanks(80));
    EXPECT_EQ(rig.row(17)[0], 'Q');
}

TEST(ConsoleWriting, ClearFillsOnlyTheWindowInTheCurrentColours) {
    HeadlessRig rig;
    rig.console.locate(1, 1);
    rig.console.print(std::string(80, 'a'));
    rig.console.locate(20, 1);
    rig.console.print("b");
    rig.console.setTextWindow(8, 16);
    rig.console.setColours(0, 7);
    rig.console.locate(10, 10);
    rig.console.clear();
    EXPECT_EQ(rig.row(1), std::string(80, 'a'));
    EXPECT_EQ(rig.row(20)[0], 'b');
    EXPECT_EQ(rig.colours(8, 1), "0/7");
    EXPECT_EQ(rig.colours(16, 80), "0/7");
    EXPECT_EQ(rig.colours(17, 1), "7/0");
    EXPECT_EQ(rig.console.screen().cursor().row, 8);
    EXPECT_EQ(rig.console.screen().cursor().column, 1);
}

TEST(ConsoleWriting, TextItemThatDoesNotFitStartsOnTheNextRow) {
    HeadlessRig rig;
    rig.console.locate(3, 75);
    rig.console.print("0123456789");
    EXPECT_EQ(rig.text(3, 75, 80), blanks(6));
    EXPECT_EQ(rig.text(4, 1, 10), "0123456789");
    rig.console.locate(5, 1);
    rig.console.print(std::string(85, 'w'));  // from column 1 it wraps instead
    EXPECT_EQ(rig.text(6, 1, 6), "wwwww ");
}

TEST(ConsoleWriting, PositionOutsideTheWindowFailsWith5) {
    HeadlessRig rig;
    rig.console.setTextWindow(8, 16);
    for (auto [row, column] : {std::pair{7, 1}, {17, 1}, {10, 0}, {10, 81}}) {
        try {
            rig.console.locate(row, column);
            ADD_FAILURE() << row << "," << column;
        } catch (const Failure& f) {
            EXPECT_EQ(f.number(), 5);
        }
    }
    EXPECT_NO_THROW(rig.console.locate(25, 1));
    EXPECT_THROW(rig.console.setTextWindow(10, 9), Failure);
}

TEST(ConsoleWriting, NumbersBlanksAndColumns) {
    EXPECT_EQ(Console::formatNumber(1), " 1 ");
    EXPECT_EQ(Console::formatNumber(-42), "-42 ");
    EXPECT_EQ(Console::formatNumber(1000000), " 1000000 ");
    EXPECT_EQ(Console::formatNumber(LLONG_MIN), "-9223372036854775808 ");
    HeadlessRig rig;
    rig.console.locate(2, 1);
    rig.console.printBlanks(82);  // 82 MOD 80
    rig.console.print("x");
    rig.console.printBlanks(-3);
    EXPECT_EQ(rig.text(2, 1, 4), "  x ");
    rig.console.goToColumn(10);
    rig.console.print("y");
    EXPECT_EQ(rig.text(2, 10, 10), "y");
    rig.console.goToColumn(5);  // left of the cursor: next row, then four blanks
    rig.console.print("z");
    EXPECT_EQ(rig.text(3, 1, 5), "    z");
    rig.console.locate(5, 71);
    rig.console.print("0123456789");  // ends in column 80, where the cursor stays
    rig.console.goToColumn(80);
    EXPECT_EQ(rig.console.screen().cursor().row, 5);
    EXPECT_EQ(rig.row(6), blanks(80));
}

TEST(ConsoleWriting, TeletypeOutputUnderstandsLineControl) {
    HeadlessRig rig;
    rig.console.locate(1, 1);
    rig.console.writeTeletype("abc\bd\r\nx\ty\x1b\a");
    EXPECT_EQ(rig.text(1, 1, 3), "abd");
    EXPECT_EQ(rig.text(2, 1, 10), "x       y ");
    EXPECT_EQ(rig.terminal.beeps(), 1);
}

struct LineCase {
    const char* name;
    std::string keys;
    std::string value;
};

// A failing case and the test list show the case by its name, not as the bytes of the object.
void PrintTo(const LineCase& c, std::ostream* out) {
    *out << c.name;
}

class ReadLineTest : public testing::TestWithParam<LineCase> {};

TEST_P(ReadLineTest, EditingKeysAndValueRules) {
    HeadlessRig rig;
    rig.terminal.type(GetParam().keys);
    rig.console.locate(10, 5);
    EXPECT_EQ(rig.console.readLine(), GetParam().value) << GetParam().name;
}

const std::string left = extendedKey(scan::left), home = extendedKey(scan::home),
                  ins = extendedKey(scan::insert), del = extendedKey(scan::del),
                  ctrlLeft = extendedKey(scan::ctrlLeft), ctrlEnd = extendedKey(scan::ctrlEnd);

INSTANTIATE_TEST_SUITE_P(Console, ReadLineTest,
                         testing::Values(LineCase{"plain", "Müller\r", "M\x81ller"},
                                         LineCase{"blanks trimmed", "  abc  \r", "abc"},
                                         LineCase{"backspace", "abx\bc\r", "abc"},
                                         LineCase{"escape empties",
                                                  "abc\x1b"
                                                  "de\r",
                                                  "de"},
                                         LineCase{"quoted comma", "\"a, b\"\r", "a, b"},
                                         LineCase{"quote runs to end", "\"a, b\r", "a, b"},
                                         LineCase{"tab to multiple of 8", "ab\tc\r", "ab      c"}),
                         [](const auto& testInfo) {
                             std::string n = testInfo.param.name;
                             for (char& c : n)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

TEST(ReadLine, ExtendedEditingKeys) {
    struct Case {
        std::string keys, value;
    } cases[] = {
        {"abc" + left + left + "X\r", "aXc"},            // overwriting
        {"abc" + left + ins + "X\r", "abXc"},            // Ins inserts
        {"abc" + home + del + "\r", "bc"},               // Del at the cursor
        {"one two" + ctrlLeft + ctrlEnd + "\r", "one"},  // word left, delete to end
    };
    for (const auto& c : cases) {
        HeadlessRig rig;
        // Keys in the script are characters; extended keys go in as scan codes.
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
            if (c.keys[i] == '\0')
                rig.terminal.press(static_cast<std::uint8_t>(c.keys[++i]));
            else
                rig.terminal.type(std::string(1, c.keys[i]));
        }
        rig.console.locate(3, 1);
        EXPECT_EQ(rig.console.readLine(), c.value) << c.value;
    }
}

TEST(ReadLine, CommaAsksAgainWithCorrectionNotice) {
    HeadlessRig rig;
    rig.terminal.type("a,b\r\"a,b\"\r");
    rig.console.locate(10, 22);
    EXPECT_EQ(rig.console.readLine("Vorname der Person :"), "a,b");
    EXPECT_EQ(rig.text(10, 22, 44), "Vorname der Person :a,b");
    // Enter does a line end, the notice one more before and after it.
    EXPECT_EQ(rig.row(11), blanks(80));
    EXPECT_EQ(rig.text(12, 1, 27), "Korrigieren Sie die Eingabe");
    EXPECT_EQ(rig.text(13, 1, 25), "Vorname der Person :\"a,b\"");
}

TEST(ReadLine, At255CharactersFurtherKeysBeep) {
    HeadlessRig rig;
    rig.terminal.type(std::string(257, 'k') + "\r");
    rig.console.locate(1, 1);
    EXPECT_EQ(rig.console.readLine().size(), 255u);
    EXPECT_EQ(rig.terminal.beeps(), 2);
}

TEST(ReadLine, KeepsWhatStandsRightOfTheCursorUntilTypedOver) {
    HeadlessRig rig;
    rig.console.locate(10, 41);
    rig.console.print(" Dateiname : ________.ETT");
    rig.terminal.type("abc\r");
    rig.console.locate(10, 54);
    EXPECT_EQ(rig.console.readLine(), "abc");
    EXPECT_EQ(rig.text(10, 41, 65), " Dateiname : abc_____.ETT");
}

// The line editor writes by the same rules as every other write: a character past column 80
// of the window's bottom row scrolls the window, one into column 80 does not.
TEST(ReadLine, TypingPastTheBottomRowScrollsTheWindow) {
    struct Shown {
        int row, column;
        std::string text;
    };
    struct Case {
        const char* name;
        int windowTop, startRow, startColumn;
        std::string typed;
        std::vector<Shown> shown;
        int cursorRow, cursorColumn;
    } cases[] = {
        {"row 25",
         1,
         25,
         75,
         "0123456789",
         {{1, 71, "row 2 "}, {24, 71, "row 012345"}, {25, 1, "6789 "}, {25, 71, "      "}},
         25,
         5},
        {"ends in column 80",
         1,
         25,
         71,
         "0123456789",
         {{1, 71, "row 1 "}, {24, 71, "row 24"}, {25, 71, "0123456789"}},
         25,
         80},
        {"window 20 to 25",
         20,
         25,
         79,
         "abc",
         {{19, 71, "row 19"}, {20, 71, "row 21"}, {24, 71, "row 25  ab"}, {25, 1, "c "}},
         25,
         2},
    };
    for (const Case& c : cases) {
        HeadlessRig rig;
        for (int r = 1; r <= 25; ++r) {
            rig.console.locate(r, 71);
            rig.console.print("row " + std::to_string(r));
        }
        rig.console.setTextWindow(c.windowTop, 25);
        rig.console.locate(c.startRow, c.startColumn);
        rig.terminal.type(c.typed);
        EXPECT_THROW(rig.console.readLine(), ScriptEnded);  // stopped before Enter
        for (const Shown& x : c.shown)
            EXPECT_EQ(rig.text(x.row, x.column, x.column + static_cast<int>(x.text.size()) - 1),
                      x.text)
                << c.name << ", row " << x.row;
        EXPECT_EQ(rig.console.screen().cursor().row, c.cursorRow) << c.name;
        EXPECT_EQ(rig.console.screen().cursor().column, c.cursorColumn) << c.name;
    }
    HeadlessRig rig;
    rig.console.locate(25, 75);
    rig.terminal.type("0123456789\r");
    EXPECT_EQ(rig.console.readLine(), "0123456789");
    EXPECT_EQ(rig.text(23, 75, 80), "012345");  // Enter's line end scrolled once more
    EXPECT_EQ(rig.text(24, 1, 4), "6789");
}

TEST(ReadLine, LeavesTheCursorShownAndBeepsAtKeysWithoutAMeaning) {
    HeadlessRig rig;
    rig.console.showCursor(false);
    rig.terminal.type("a").press(scan::otherKey).press(scan::pageDown).type("\r");
    rig.console.locate(5, 1);
    EXPECT_EQ(rig.console.readLine(), "a");
    EXPECT_TRUE(rig.console.screen().cursor().visible);
    EXPECT_EQ(rig.terminal.beeps(), 2);
}

// "§" and the other glyphs whose bytes are control codes go into the line as those bytes and
// show as typed, while the control keys with the same bytes keep their meaning.
TEST(ReadLine, GlyphsAtTheControlBytesAreTypedAsText) {
    for (int byte = 0x01; byte < 0x20; ++byte) {
        SCOPED_TRACE(byte);
        const std::string glyph(cp437::glyphs[byte]);
        HeadlessRig rig;
        rig.terminal.type("a" + glyph + "b\r");
        rig.console.locate(7, 10);
        EXPECT_EQ(rig.console.readLine(), "a" + std::string(1, static_cast<char>(byte)) + "b");
        EXPECT_EQ(rig.cell(7, 11).ch, byte);
        EXPECT_EQ(rig.text(7, 10, 12), "a" + glyph + "b");
        EXPECT_EQ(rig.terminal.beeps(), 0);
    }
    struct Case {
        std::string keys, value;
    } cases[] = {
        {"§ 7\r", "\x15 7"},
        {"x§\b¶\t♪\r", "x\x14      \x0D"},              // Backspace and Tab amid the glyphs
        {"◘○←\x1b⌂→\r", "\x7F\x1A"},                    // Esc empties the line
        {"§§§" + left + left + "¶\r", "\x15\x14\x15"},  // a glyph overwrites
        {"\"§,1\"\r", "\x15,1"},
    };
    for (const Case& c : cases) {
        HeadlessRig rig;
        // Typed text, and extended keys as a zero character and the scan code.
        for (std::size_t i = 0; i < c.keys.size();) {
            const std::size_t zero = std::min(c.keys.find('\0', i), c.keys.size());
            rig.terminal.type(std::string_view(c.keys).substr(i, zero - i));
            if (zero < c.keys.size())
                rig.terminal.press(static_cast<std::uint8_t>(c.keys[zero + 1]));
            i = zero + 2;
        }
        rig.console.locate(3, 1);
        EXPECT_EQ(rig.console.readLine(), c.value) << c.keys;
    }
}

// A single-key read has no use for such a glyph: "♪" is no Enter, "→" no Ctrl+Z.
TEST(Keys, GlyphsAtTheControlBytesBeepAtASingleKeyRead) {
    HeadlessRig rig;
    rig.terminal.type("♪§→x");
    EXPECT_EQ(rig.console.readKey(), "x");
    EXPECT_EQ(rig.terminal.beeps(), 3);
    rig.terminal.type("◘");
    EXPECT_EQ(rig.console.pollKey(), "");
    EXPECT_EQ(rig.terminal.beeps(), 4);
}

TEST(Keys, SoftKeyTextArrivesOneCharacterPerRead) {
    HeadlessRig rig;
    rig.console.setSoftKey(1, "LDruck");
    rig.terminal.press(scan::f1).press(std::uint8_t(scan::f1 + 1)).press(scan::up);
    std::string got;
    for (int i = 0; i < 6; ++i) got += rig.console.readKey();
    EXPECT_EQ(got, "LDruck");
    EXPECT_EQ(rig.console.waitKey(), extendedKey(std::uint8_t(scan::f1 + 1)));
    EXPECT_EQ(rig.console.readKey(), std::string(1, '\0'));  // the scan code is dropped
    EXPECT_EQ(rig.console.pollKey(), "");
    // A key that the terminal sends but no table knows is an extended key like any other.
    rig.terminal.press(scan::otherKey);
    EXPECT_EQ(rig.console.waitKey(), extendedKey(scan::otherKey));
}

TEST(Keys, BreakEndsTheProgramAndUnmappableCharactersBeep) {
    HeadlessRig rig;
    rig.terminal.type("€x").pressBreak();
    EXPECT_EQ(rig.console.readKey(), "x");
    EXPECT_EQ(rig.terminal.beeps(), 1);
    try {
        rig.console.readLine();
        ADD_FAILURE();
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.message, "*Break*");
    }
}

TEST(Clock, PauseAdvancesVirtualTimeAndKeepsKeysQueued) {
    HeadlessRig rig;
    rig.terminal.setDate(2026, 5, 3);
    rig.terminal.type("q");
    double before = rig.console.timeOfDay();
    rig.console.sleepSeconds(2);
    EXPECT_DOUBLE_EQ(rig.console.timeOfDay() - before, 2.0);
    EXPECT_EQ(rig.console.readKey(), "q");
    EXPECT_EQ(rig.console.today(), "05-03-2026");
}

}  // namespace
}  // namespace kartolino
