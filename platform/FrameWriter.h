// The terminal writer: turns the program's screen into the bytes that make a terminal show it,
// sending only the cells that differ from what the terminal shows, a colour code only where the
// colours change, and the cheapest cursor move. It builds each frame as one string, so that the
// front-end hands a whole frame to the terminal in one write. Pure: the terminal's control
// codes come in as data (from terminfo in the front-end, written out in tests).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Screen.h"

namespace kartolino {

// The curses (ANSI) colour of a DOS colour 0 to 15. DOS counts blue, green, red from bit 0,
// curses red, green, blue: bits 0 and 2 change places, the brightness bit 3 stays.
constexpr int cursesColour(int dosColour) noexcept {
    return ((dosColour & 1) << 2) | (dosColour & 2) | ((dosColour & 4) >> 2) | (dosColour & 8);
}

// How a DOS attribute byte is shown: curses colours and attributes. A terminal with 16 colours
// shows a bright foreground as colours 8 to 15; one with 8 shows it bold on the base colour.
struct CursesStyle {
    int foreground = 7;
    int background = 0;
    bool bold = false;
    bool blink = false;
    bool operator==(const CursesStyle&) const = default;
};
CursesStyle cursesStyle(std::uint8_t attribute, bool sixteenColours) noexcept;

// A terminal's control codes, "" (or an empty function) where it has none. Rows and columns
// count from 1.
struct TerminalCodes {
    enum class Colours { none, eight, sixteen };
    Colours colours = Colours::sixteen;

    std::function<std::string(int row, int column)> cursorTo;  // required
    std::function<std::string(int column)> columnTo;           // on the same row
    std::function<std::string(int columns)> forward;           // on the same row
    std::function<std::string(int cells)> eraseCells;          // in the current background; only
                                                               // where erasing keeps the colour
    std::function<std::string(int colour)> foreground;         // curses colour 0 to 15 (or 7)
    std::function<std::string(int colour)> background;         // curses colour 0 to 7
    std::string clearScreen;
    std::string resetAttributes, bold, blink, reverse;
    std::string hideCursor, showCursor;
    std::string underlineCursor, blockCursor, defaultCursor;
    std::string autoMarginsOff, autoMarginsOn;
    // A character in the terminal's last column moves the cursor on at once (auto margins
    // without the xterm delay): in its last cell the screen would scroll.
    bool wrapsAtOnce = false;
};

class FrameWriter {
  public:
    explicit FrameWriter(TerminalCodes codes);

    // The terminal's size; the screen stands at its top left.
    void setTerminalSize(int rows, int columns) noexcept;
    // What the terminal shows is unknown (a resize, a resumed program): the next frame clears
    // it and draws everything.
    void forget() noexcept;

    // The bytes that make the terminal show `wanted`, its cursor included ("" when it already
    // does).
    std::string frame(const Screen& wanted);
    // UTF-8 lines at the top left of a cleared terminal in its own colours, the cursor hidden.
    std::string notice(const std::vector<std::string>& lines);
    // Gives the terminal its own colours, cursor and cursor shape back; then forgets.
    std::string release();

  private:
    struct Style {
        CursesStyle colours;
        bool reverse = false;
        bool operator==(const Style&) const = default;
    };

    std::string moveCode(const Screen& wanted, int row, int column) const;
    void moveTo(std::string& out, const Screen& wanted, int row, int column);
    void setStyle(std::string& out, const Style& style);
    void writeRun(std::string& out, const Screen& wanted, int row, int first, int last);
    void writeCell(std::string& out, const Screen& wanted, int row, int column);
    void showCursorAt(std::string& out, const Screen& wanted);
    void hideCursor(std::string& out);
    bool differs(const Screen& wanted, int row, int column) const;

    TerminalCodes codes_;
    std::array<Style, 256> styles_{};
    int terminalRows_ = screenRows;
    int terminalColumns_ = screenColumns;

    Screen shown_;  // what the terminal shows, where shownValid_
    bool shownValid_ = false;
    int cursorRow_ = 0, cursorColumn_ = 0;  // 0: unknown
    std::optional<Style> style_;            // in force on the terminal
    bool plain_ = false;  // the terminal's own colours are in force (no style_ then)
    std::optional<bool> cursorVisible_;
    const std::string* cursorShape_ = nullptr;  // last sent
    bool hidCursor_ = false;                    // the terminal's cursor was hidden once
    bool shapeSent_ = false;
};

}  // namespace kartolino
