// Whole screens for screen tests: the screen a drawing leaves, the cells in which two screens
// differ, and a filled screen to draw over, on which every cell that a drawing leaves alone
// shows.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/Console.h"
#include "platform/HeadlessTerminal.h"
#include "platform/Screen.h"

namespace kartolino::test {

// The number of screen cells that a UTF-8 text takes.
inline int cellCount(std::string_view utf8) {
    int n = 0;
    for (char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// The first cells in which two screens differ, as "row,column: 'a' 7/0 != 'b' 15/0"; empty
// when they are the same.
inline std::string differences(const Screen& actual, const Screen& expected) {
    std::string out;
    int shown = 0;
    for (int r = 1; r <= screenRows; ++r) {
        for (int c = 1; c <= screenColumns; ++c) {
            const Cell& a = actual.cellAt(r, c);
            const Cell& e = expected.cellAt(r, c);
            if (a == e) continue;
            if (++shown > 8) return out + "...";
            auto describe = [&](const Screen& s, const Cell& x) {
                return "'" + s.text(r, c, c) + "' " + std::to_string(x.foreground()) + "/" +
                       std::to_string(x.background());
            };
            out += std::to_string(r) + "," + std::to_string(c) + ": " + describe(actual, a) +
                   " != " + describe(expected, e) + "\n";
        }
    }
    return out;
}

// Runs `draw` on a fresh console and gives back the screen it leaves: what a screen that ends
// in that picture is compared with.
inline Screen screenAfter(const std::function<void(Console&)>& draw) {
    HeadlessTerminal terminal;
    Console console(terminal);
    draw(console);
    return console.screen();
}

// Every cell of the screen holds `glyph` (a code page 437 byte) in the given colours.
inline void fillScreen(Console& console, char glyph, int foreground, int background) {
    console.setColours(foreground, background);
    for (int r = 1; r <= screenRows; ++r) {
        console.locate(r, 1);
        console.print(std::string(screenColumns, glyph));
    }
}

}  // namespace kartolino::test
