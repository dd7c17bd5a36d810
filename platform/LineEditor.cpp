// The console's line editor: one typed line at the cursor with the editing keys, and the comma
// and quote rules that make a value of it.
#include <algorithm>
#include <string>
#include <string_view>

#include "platform/Console.h"
#include "platform/Cp437.h"

namespace kartolino {

namespace {
constexpr std::size_t maxLineLength = 255;
constexpr char enter = 13, escape = 27, backspace = 8, tab = 9;
}  // namespace

std::string Console::readLine(std::string_view prompt) {
    // The cursor stays shown afterwards: the screens hide it where they want it gone.
    for (;;) {
        print(prompt);
        if (wrapPending_) lineEnd();
        std::string line = editLine();

        // The value: a quoted text runs to the closing quote, any other to the next comma;
        // anything but blanks after it makes the user type the line again.
        std::size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos) start = line.size();
        std::string value;
        std::size_t rest;
        if (start < line.size() && line[start] == '"') {
            std::size_t close = line.find('"', start + 1);
            value = line.substr(start + 1,
                                close == std::string::npos ? std::string::npos : close - start - 1);
            rest = close == std::string::npos ? line.size() : close + 1;
        } else {
            std::size_t comma = std::min(line.find(',', start), line.size());
            value = line.substr(start, comma - start);
            value.erase(value.find_last_not_of(' ') + 1);
            rest = comma;
        }
        if (line.find_first_not_of(' ', rest) == std::string::npos) return value;
        lineEnd();
        print("Korrigieren Sie die Eingabe"_cp);
        lineEnd();
    }
}

// The line editor: the text is shown from the start position on and wraps at column 80 like
// any written text. A character that goes below the bottom row of the text window scrolls the
// window up (a line started on row 25 below the window scrolls that row alone); a character in
// column 80 of the bottom row does not, so the cursor then stays on it.
std::string Console::editLine() {
    int startRow = row();
    const int startColumn = column();
    const bool inWindow = startRow >= windowTop_ && startRow <= windowBottom_;
    const int top = inWindow ? windowTop_ : startRow;
    const int bottom = inWindow ? windowBottom_ : startRow;
    std::string line;
    std::size_t pos = 0;
    bool inserting = false;
    std::size_t shown = 0;  // cells that show part of the line, blanked again when it shrinks

    auto rowOf = [&](std::size_t i) {
        return startRow +
               static_cast<int>((startColumn - 1 + static_cast<long>(i)) / screenColumns);
    };
    auto columnOf = [&](std::size_t i) {
        return static_cast<int>((startColumn - 1 + static_cast<long>(i)) % screenColumns) + 1;
    };
    auto redraw = [&]() {
        while (!line.empty() && rowOf(line.size() - 1) > bottom) {
            screen_.scrollUp(top, bottom, blank());
            --startRow;
        }
        for (std::size_t i = 0; i < std::max(shown, line.size()); ++i) {
            if (rowOf(i) < top) continue;  // scrolled away
            if (rowOf(i) > bottom) break;
            screen_.cellAt(rowOf(i), columnOf(i)) = Cell{
                i < line.size() ? static_cast<std::uint8_t>(line[i]) : std::uint8_t{' '}, attr_};
        }
        shown = line.size();
        std::size_t at = pos;
        if (at >= maxLineLength || rowOf(at) > bottom) at = pos - 1;
        row() = std::max(rowOf(at), top);
        column() = rowOf(at) < top ? 1 : columnOf(at);
        wrapPending_ = false;
        screen_.cursor().visible = true;
    };
    auto insertAt = [&](std::size_t at, char ch) {
        if (line.size() >= maxLineLength) return false;
        line.insert(line.begin() + static_cast<long>(at), ch);
        return true;
    };
    // A character overwrites the one at the cursor, or goes in before it while inserting.
    auto typeIn = [&](char ch) {
        if (inserting || pos == line.size()) {
            if (insertAt(pos, ch))
                ++pos;
            else
                beep();
        } else {
            line[pos++] = ch;
        }
    };
    auto isWordChar = [&](std::size_t i) { return line[i] != ' '; };

    redraw();
    for (;;) {
        const KeyEvent key = *nextKey(std::nullopt, Glyphs::asText);
        const std::uint8_t first = key.code;
        if (key.kind == KeyEvent::Kind::glyph) {
            typeIn(static_cast<char>(first));  // "§", "♪": text, though their bytes are controls
        } else if (key.kind == KeyEvent::Kind::extended) {
            switch (key.code) {
                case scan::left:
                    inserting = false;
                    if (pos > 0) --pos;
                    break;
                case scan::right:
                    inserting = false;
                    if (pos < line.size()) ++pos;
                    break;
                case scan::home:
                    inserting = false;
                    pos = 0;
                    break;
                case scan::end:
                    inserting = false;
                    pos = line.size();
                    break;
                case scan::ctrlLeft:
                    inserting = false;
                    while (pos > 0 && !isWordChar(pos - 1)) --pos;
                    while (pos > 0 && isWordChar(pos - 1)) --pos;
                    break;
                case scan::ctrlRight:
                    inserting = false;
                    while (pos < line.size() && isWordChar(pos)) ++pos;
                    while (pos < line.size() && !isWordChar(pos)) ++pos;
                    break;
                case scan::insert:
                    inserting = !inserting;
                    break;
                case scan::del:
                    if (pos < line.size()) line.erase(pos, 1);
                    break;
                case scan::ctrlEnd:
                    line.erase(pos);
                    break;
                default:
                    beep();
                    break;
            }
        } else if (first == enter) {
            // The line end goes from behind the last character; one in column 80 counts as
            // the end of its row.
            int r = startRow, c = startColumn;
            if (!line.empty()) {
                r = rowOf(line.size() - 1);
                c = std::min(columnOf(line.size() - 1) + 1, screenColumns);
            }
            row() = std::max(r, top);
            column() = c;
            lineEnd();
            return line;
        } else if (first == backspace) {
            if (pos > 0) line.erase(--pos, 1);
        } else if (first == escape) {
            line.clear();
            pos = 0;
        } else if (first == tab) {
            do {
                if (!insertAt(pos, ' ')) {
                    beep();
                    break;
                }
                ++pos;
            } while (pos % 8 != 0);
        } else if (first < 0x20) {
            beep();
        } else {
            typeIn(static_cast<char>(first));
        }
        redraw();
    }
}

}  // namespace kartolino
