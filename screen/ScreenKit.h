// The small drawing and waiting operations that nearly every screen uses. They write in the
// colours in force and set none of their own, unless a table entry names its colours.
#pragma once

#include <iterator>
#include <span>
#include <string_view>

#include "platform/Console.h"
#include "platform/Cp437.h"

namespace kartolino {

// The shade glyphs: the main screen's background and the windows' shadows.
inline constexpr std::string_view darkShade = "▓"_cp;
inline constexpr std::string_view lightShade = "░"_cp;

// The cells from column x1, row y1 to column x2, row y2: a frame with its edges, a window, a
// dialog, a menu.
struct Rectangle {
    int x1, y1, x2, y2;
};
// Rows a screen area takes and the columns from `column` on, `width` wide.
struct Area {
    int column, width, firstRow, lastRow;
};
// What a frame or a window takes with its shadow: two columns more on the right, one row more
// below.
constexpr Area withShadow(const Rectangle& frame) {
    return {frame.x1, frame.x2 - frame.x1 + 3, frame.y1, frame.y2 + 1};
}

// A double-line frame on the rectangle's edges with a cleared interior and a shadow two columns
// wide on the right and one row high below (the shadow's first character).
void drawFrame(Console& console, const Rectangle& frame, std::string_view shadow);
// The rectangle cleared, with the same kind of shadow and no frame.
void drawShadowWindow(Console& console, const Rectangle& window, std::string_view shadow);
// The dialog in the middle of the screen in which the name search and the list printing ask:
// columns 18 to 62 of rows 6 to 18 cleared in 0 on 7 with a dark shadow, the title on row 7
// from `titleColumn` over a double rule on row 8. The colours stay set.
void drawCentreDialog(Console& console, int titleColumn, std::string_view title);
// The frame over columns 6 to 74 of rows 2 to 4 with a function's title on row 3 from column 7,
// as the screens of the address functions begin.
void drawTitleFrame(Console& console, std::string_view title);
// Hides the cursor at row 1, column 1 and waits for a key (two characters for an extended key).
Key waitForKey(Console& console);
// Waits n seconds; keys typed meanwhile stay queued.
void pauseSeconds(Console& console, double n);
// "Eingabe zu lang" on row 15 for two seconds.
void showInputTooLong(Console& console);

// Foreground on background; `inForce` leaves the colours as they are.
struct Colours {
    int foreground = -1, background = -1;
    bool operator==(const Colours&) const = default;
};
inline constexpr Colours inForce{};
// The three pairs the screens use: normal text, highlighted text (menu initials, key marks),
// and bars, notes and shown values.
inline constexpr Colours normalText{7, 0}, highlightedText{15, 0}, barText{0, 7};
void setColours(Console& console, Colours colours);

// A text at its fixed place on a screen: the tables of the screens are made of these. Column
// `atCursor` continues where the text before it ended (the second colour of a legend entry).
inline constexpr int atCursor = 0;
struct PlacedText {
    int row, column;
    std::string_view text;
    Colours colours = inForce;
};
// Writes the texts in order, each at its place and in its colours (else those in force); with
// `lineEnds` each is followed by a line end, except a text that the next one continues.
void printTexts(Console& console, std::span<const PlacedText> texts, bool lineEnds = false);
// Fills the area with `fill` (a code page 437 byte).
void paintArea(Console& console, const Area& area, char fill);
// Blanks rows `top` to `bottom` over the full width in the colours in force, through the text
// window; the rest of the screen stays and the cursor ends at row 1, column 1.
void clearRows(Console& console, int top, int bottom);

// A notice that stands for a number of seconds and is then blanked: the text in `colours`,
// the pause, then `blanks` blanks at the same place in `blankColours`, then `afterwards` set.
struct TimedNotice {
    int row, column;
    std::string_view text;
    double seconds;
    int blanks;
    Colours colours = inForce;
    Colours blankColours = inForce;
    Colours afterwards = inForce;
    bool lineEnd = false;  // after the text
};
void showTimedNotice(Console& console, const TimedNotice& notice);

// The Esc key as the key reads give it (code 27).
inline constexpr std::string_view escapeKey{"\x1b", 1};

// Menu letters and single-key answers: the letter in either case. An extended key (two
// characters) never matches, nor does anything outside a to z.
constexpr bool isLetterKey(std::string_view key, char upperCaseLetter) noexcept {
    return key.size() == 1 && (key[0] == upperCaseLetter || key[0] == upperCaseLetter - 'A' + 'a');
}

// The entry of a table (of entries with a `letter`) that the key chooses, the letter in either
// case; nullptr for any other key.
template <typename Table>
auto entryForKey(const Table& table, std::string_view key) -> decltype(&*std::begin(table)) {
    for (const auto& entry : table) {
        if (isLetterKey(key, entry.letter)) return &entry;
    }
    return nullptr;
}

}  // namespace kartolino
