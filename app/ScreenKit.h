// The small drawing and waiting operations that nearly every screen uses. They write in the
// colours in force and set none of their own.
#pragma once

#include <span>
#include <string_view>

#include "platform/Console.h"

namespace kartolino {

// A double-line frame from column x1, row y1 to column x2, row y2 with a cleared interior and
// a shadow two columns wide on the right and one row high below (the shadow's first character).
void drawFrame(Console& console, int x1, int y1, int x2, int y2, std::string_view shadow);
// A cleared rectangle of columns x1 to x2 - 1 with the same kind of shadow and no frame.
void drawShadowWindow(Console& console, int x1, int y1, int x2, int y2, std::string_view shadow);
// Hides the cursor at row 1, column 1 and waits for a key (two characters for an extended key).
Key waitForKey(Console& console);
// Waits n seconds; keys typed meanwhile stay queued.
void pauseSeconds(Console& console, double n);
// "Eingabe zu lang" on row 15 for two seconds.
void showInputTooLong(Console& console);

// A text at its fixed place on a screen: the tables of the screens are made of these.
struct PlacedText {
    int row, column;
    std::string_view text;
};
// Writes the texts in order, each at its place, in the colours in force; with `lineEnds` each
// is followed by a line end.
void printTexts(Console& console, std::span<const PlacedText> texts, bool lineEnds = false);
// Fills rows `top` to `bottom` from `column` on with `width` times `fill` (a code page 437 byte).
void paintArea(Console& console, int column, int width, int top, int bottom, char fill);

// Menu letters and single-key answers: the letter in either case. An extended key (two
// characters) never matches, nor does anything outside a to z.
constexpr bool isLetterKey(std::string_view key, char upperCaseLetter) noexcept {
    return key.size() == 1 && (key[0] == upperCaseLetter || key[0] == upperCaseLetter - 'A' + 'a');
}

}  // namespace kartolino
