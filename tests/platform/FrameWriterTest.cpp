#include "platform/FrameWriter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "AnsiTerminal.h"
#include "platform/Cp437.h"

namespace kartolino {
namespace {

using Colours = TerminalCodes::Colours;
using test::ansiCodes;
using test::AnsiTerminal;

void write(Screen& screen, int row, int column, std::string_view cp437Text, std::uint8_t attr) {
    for (char c : cp437Text)
        screen.cellAt(row, column++) = Cell{static_cast<std::uint8_t>(c), attr};
}

// How the terminal shows a cell of the program's screen in each colour mode.
AnsiTerminal::ShownCell expectedCell(const Cell& cell, Colours colours) {
    AnsiTerminal::ShownCell shown;
    shown.glyph = cell.ch == 0 ? " " : std::string(cp437::glyphs[cell.ch]);
    if (colours == Colours::none) {
        shown.bold = (cell.foreground() & 8) != 0;
        shown.blink = cell.blinks();
        shown.reverse = cell.background() != 0;
        return shown;
    }
    CursesStyle style = cursesStyle(cell.attr, colours == Colours::sixteen);
    shown.foreground = style.foreground;
    shown.background = style.background;
    shown.bold = style.bold;
    shown.blink = style.blink;
    return shown;
}

// The terminal shows `wanted`, cursor included. Of a blank only the background counts.
::testing::AssertionResult shows(const AnsiTerminal& terminal, const Screen& wanted,
                                 Colours colours) {
    for (int r = 1; r <= screenRows; ++r) {
        for (int c = 1; c <= screenColumns; ++c) {
            AnsiTerminal::ShownCell expected = expectedCell(wanted.cellAt(r, c), colours);
            const AnsiTerminal::ShownCell& found = terminal.at(r, c);
            bool same = found.glyph == expected.glyph && found.background == expected.background &&
                        found.reverse == expected.reverse;
            if (same && expected.glyph != " ")
                same = found.foreground == expected.foreground && found.bold == expected.bold &&
                       found.blink == expected.blink;
            if (!same)
                return ::testing::AssertionFailure()
                       << "cell " << r << "," << c << ": \"" << found.glyph << "\" "
                       << found.foreground << "/" << found.background << " instead of \""
                       << expected.glyph << "\" " << expected.foreground << "/"
                       << expected.background;
        }
    }
    const CursorState& cursor = wanted.cursor();
    if (terminal.cursorVisible != cursor.visible)
        return ::testing::AssertionFailure() << "cursor visible: " << terminal.cursorVisible;
    if (cursor.visible && (terminal.row != cursor.row || terminal.column != cursor.column))
        return ::testing::AssertionFailure()
               << "cursor at " << terminal.row << "," << terminal.column << " instead of "
               << cursor.row << "," << cursor.column;
    return ::testing::AssertionSuccess();
}

// Random screens one after the other, with colour-only changes, cursor moves and forgotten
// terminals among them: after every frame the terminal shows the screen exactly.
TEST(FrameWriter, EveryFrameLeavesTheTerminalShowingTheScreen) {
    struct Case {
        const char* name;
        Colours colours;
        int rows, columns;
        bool wrapsAtOnce;
    } cases[] = {
        {"16 colours, 80 x 25", Colours::sixteen, 25, 80, false},
        {"8 colours, 80 x 25", Colours::eight, 25, 80, false},
        {"no colours, 100 x 30", Colours::none, 30, 100, false},
        {"wrapping at once, 80 x 25", Colours::sixteen, 25, 80, true},
    };
    const std::uint8_t glyphs[] = {' ', 'x', 'Q', 0, 0xB2, 0xB0, 0x84, 0xCD, 0xDB, 0x01};
    const std::uint8_t attributes[] = {0x07, 0x70, 0x0F, 0x00, 0x1E, 0x8F, 0x87, 0x4F, 0x7F};
    for (const Case& c : cases) {
        TerminalCodes codes = ansiCodes(c.colours);
        codes.wrapsAtOnce = c.wrapsAtOnce;
        FrameWriter writer(codes);
        writer.setTerminalSize(c.rows, c.columns);
        AnsiTerminal terminal(c.rows, c.columns, c.wrapsAtOnce);
        std::mt19937 random(20261224);
        auto pick = [&](int from, int to) {
            return std::uniform_int_distribution<int>(from, to)(random);
        };
        Screen screen;
        screen.fill(1, 25, Cell{0xB2, 0x07});
        for (int step = 0; step < 400; ++step) {
            int top = pick(1, 25), bottom = pick(top, std::min(25, top + 4));
            int left = pick(1, 80), right = pick(left, std::min(80, left + 30));
            std::uint8_t attr = attributes[pick(0, std::size(attributes) - 1)];
            std::uint8_t glyph = glyphs[pick(0, std::size(glyphs) - 1)];
            switch (pick(0, 5)) {
                case 0:  // a filled rectangle
                    for (int r = top; r <= bottom; ++r)
                        for (int col = left; col <= right; ++col)
                            screen.cellAt(r, col) = {glyph, attr};
                    break;
                case 1:  // new colours, the same characters
                    for (int r = top; r <= bottom; ++r)
                        for (int col = left; col <= right; ++col) screen.cellAt(r, col).attr = attr;
                    break;
                case 2:  // a text of mixed characters
                    for (int col = left; col <= right; ++col)
                        screen.cellAt(top, col) = {glyphs[pick(0, std::size(glyphs) - 1)], attr};
                    break;
                case 3:
                    screen.cursor() =
                        CursorState{top, left, pick(0, 1) == 1, pick(0, 1) ? 7 : 0, 8};
                    break;
                case 4:
                    writer.forget();  // a resize or a resumed program
                    break;
                default:
                    break;
            }
            terminal.feed(writer.frame(screen));
            ASSERT_TRUE(shows(terminal, screen, c.colours)) << c.name << ", step " << step;
            EXPECT_EQ(terminal.scrolls, 0) << c.name << ", step " << step;
        }
    }
}

// The menu bar's title is highlighted by its colours alone: the change must reach the terminal.
TEST(FrameWriter, AChangeOfColourAloneIsSent) {
    FrameWriter writer(ansiCodes());
    AnsiTerminal terminal(25, 80);
    Screen screen;
    write(screen, 2, 3, "│ Datei │"_cp, makeAttr(7, 0));
    terminal.feed(writer.frame(screen));
    write(screen, 2, 5, "D"_cp, makeAttr(15, 0));
    write(screen, 2, 6, "atei"_cp, makeAttr(0, 7));
    terminal.feed(writer.frame(screen));
    EXPECT_TRUE(shows(terminal, screen, Colours::sixteen));
    EXPECT_EQ(terminal.at(2, 5).foreground, 15);
    EXPECT_EQ(terminal.at(2, 6).background, 7);
}

TEST(FrameWriter, AFieldChangeIsAMoveColoursAndItsText) {
    FrameWriter writer(ansiCodes());
    Screen screen;
    writer.frame(screen);  // all blank, light grey on black
    EXPECT_EQ(writer.frame(screen), "");
    write(screen, 5, 20, "Hans-Peter Mayr", makeAttr(0, 7));
    EXPECT_EQ(writer.frame(screen), "\x1b[5;20H\x1b[30m\x1b[47mHans-Peter Mayr");
    // Along the row the short move; an unchanged cell in the colours in force is written
    // again where that is shorter than a move.
    write(screen, 5, 22, "N", makeAttr(0, 7));
    write(screen, 5, 24, "_", makeAttr(0, 7));
    write(screen, 5, 36, "z", makeAttr(0, 7));
    EXPECT_EQ(writer.frame(screen), "\x1b[22GNs_\x1b[36Gz");
    // Blanks in one colour are erased.
    write(screen, 6, 20, "Mustermann-Lenz", makeAttr(0, 7));
    writer.frame(screen);
    write(screen, 6, 20, std::string(15, ' '), makeAttr(0, 7));
    EXPECT_EQ(writer.frame(screen), "\x1b[20G\x1b[15X");
}

TEST(FrameWriter, CursorIsHiddenBeforeTheCellsAndShownAfterThem) {
    FrameWriter writer(ansiCodes());
    Screen screen;
    screen.cursor() = CursorState{8, 17, true, 7, 8};
    std::string first = writer.frame(screen);
    EXPECT_TRUE(first.ends_with("\x1b[8;17H\x1b[?25h\x1b[4 q")) << first;
    screen.cursor().visible = false;
    write(screen, 3, 1, "x", 0x07);
    EXPECT_EQ(writer.frame(screen), "\x1b[?25l\x1b[3;1Hx");
    screen.cursor().visible = true;  // the shape stands already
    EXPECT_EQ(writer.frame(screen), "\x1b[8;17H\x1b[?25h");
    screen.cursor().startLine = 0;
    EXPECT_EQ(writer.frame(screen), "\x1b[2 q");
    EXPECT_EQ(writer.release(), "\x1b[m\x1b[?25h\x1b[0 q");
}

TEST(FrameWriter, TheBottomRightCellDoesNotScrollATerminalThatWrapsAtOnce) {
    TerminalCodes codes = ansiCodes();
    codes.wrapsAtOnce = true;
    FrameWriter writer(codes);
    Screen screen;
    writer.frame(screen);
    write(screen, 25, 80, "x", 0x07);
    EXPECT_EQ(writer.frame(screen), "\x1b[80G\x1b[?7lx\x1b[?7h");
    writer.setTerminalSize(26, 80);  // a larger terminal: no special case
    write(screen, 25, 80, "y", 0x07);
    EXPECT_EQ(writer.frame(screen), "\x1b[25;80Hy");
}

TEST(FrameWriter, NoticeClearsTheTerminalAndTheNextFrameDrawsEverything) {
    FrameWriter writer(ansiCodes());
    AnsiTerminal terminal(25, 80);
    Screen screen;
    write(screen, 1, 1, "KARTOLINO", makeAttr(15, 0));
    terminal.feed(writer.frame(screen));
    terminal.feed(writer.notice({"Bitte größer", "(jetzt 70 x 20)"}));
    EXPECT_EQ(terminal.at(1, 9).glyph, "ö");
    EXPECT_EQ(terminal.at(2, 1).glyph, "(");
    EXPECT_FALSE(terminal.cursorVisible);
    terminal.feed(writer.frame(screen));
    EXPECT_TRUE(shows(terminal, screen, Colours::sixteen));
}

}  // namespace
}  // namespace kartolino
