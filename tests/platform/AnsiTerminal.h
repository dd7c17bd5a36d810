// A small model of an ANSI (xterm-like) terminal for tests of the terminal writer: it reads the
// bytes the writer sends and keeps what they show, cell by cell, so that a test compares that
// with the program's screen. It knows the codes of `ansiCodes()` and fails a test on any other.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/Cp437.h"
#include "platform/FrameWriter.h"

namespace kartolino::test {

// The codes of an xterm-like terminal with 16 colours and erasing in the background colour.
inline TerminalCodes ansiCodes(TerminalCodes::Colours colours = TerminalCodes::Colours::sixteen) {
    auto csi = [](int n, char final) { return "\x1b[" + std::to_string(n) + final; };
    TerminalCodes codes;
    codes.colours = colours;
    codes.cursorTo = [](int row, int column) {
        return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
    };
    codes.columnTo = [csi](int column) { return csi(column, 'G'); };
    codes.forward = [csi](int n) { return csi(n, 'C'); };
    codes.eraseCells = [csi](int n) { return csi(n, 'X'); };
    codes.foreground = [csi](int c) { return csi(c < 8 ? 30 + c : 90 + c - 8, 'm'); };
    codes.background = [csi](int c) { return csi(40 + c, 'm'); };
    codes.clearScreen = "\x1b[H\x1b[2J";
    codes.resetAttributes = "\x1b[m";
    codes.bold = "\x1b[1m";
    codes.blink = "\x1b[5m";
    codes.reverse = "\x1b[7m";
    codes.hideCursor = "\x1b[?25l";
    codes.showCursor = "\x1b[?25h";
    codes.underlineCursor = "\x1b[4 q";
    codes.blockCursor = "\x1b[2 q";
    codes.defaultCursor = "\x1b[0 q";
    codes.autoMarginsOff = "\x1b[?7l";
    codes.autoMarginsOn = "\x1b[?7h";
    return codes;
}

class AnsiTerminal {
  public:
    struct ShownCell {
        std::string glyph = " ";
        int foreground = -1, background = -1;  // -1: the terminal's own
        bool bold = false, blink = false, reverse = false;
    };

    // `wrapsAtOnce`: a character in the last column moves the cursor on at once (no xterm
    // delay), as `TerminalCodes::wrapsAtOnce` says.
    AnsiTerminal(int rows, int columns, bool wrapsAtOnce = false)
        : rows_(rows),
          columns_(columns),
          wrapsAtOnce_(wrapsAtOnce),
          cells_(static_cast<std::size_t>(rows * columns)) {}

    void feed(std::string_view bytes) {
        for (std::size_t i = 0; i < bytes.size();) {
            if (bytes[i] == '\x1b') {
                i = escape(bytes, i);
            } else if (bytes[i] == '\a') {
                ++i;
            } else {
                std::size_t start = i;
                cp437::decodeUtf8(bytes, i);
                put(std::string(bytes.substr(start, i - start)));
            }
        }
    }

    const ShownCell& at(int atRow, int atColumn) const {
        return cells_[static_cast<std::size_t>((atRow - 1) * columns_ + atColumn - 1)];
    }

    int row = 1, column = 1;
    bool cursorVisible = true;
    std::string cursorShape = "0";
    int scrolls = 0;

  private:
    ShownCell& cell(int r, int c) {
        return cells_[static_cast<std::size_t>((r - 1) * columns_ + c - 1)];
    }

    ShownCell blank() const {
        ShownCell b = pen_;
        b.glyph = " ";
        return b;
    }

    void lineFeed() {
        if (row < rows_) {
            ++row;
            return;
        }
        ++scrolls;
        cells_.erase(cells_.begin(), cells_.begin() + columns_);
        cells_.insert(cells_.end(), static_cast<std::size_t>(columns_), blank());
    }

    void put(std::string glyph) {
        if (pendingWrap_ && autoMargins_) {
            lineFeed();
            column = 1;
        }
        pendingWrap_ = false;
        ShownCell& c = cell(row, column);
        c = pen_;
        c.glyph = std::move(glyph);
        if (column < columns_) {
            ++column;
        } else if (autoMargins_ && wrapsAtOnce_) {
            lineFeed();
            column = 1;
        } else {
            pendingWrap_ = true;
        }
    }

    // Pre: bytes[i] is ESC. Gives the index behind the sequence.
    std::size_t escape(std::string_view bytes, std::size_t i) {
        if (bytes.substr(i, 3) == "\x1b(B") return i + 3;
        EXPECT_EQ(bytes.substr(i, 2), "\x1b[") << "at " << i;
        std::size_t end = i + 2;
        while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
        std::string parameters(bytes.substr(i + 2, end - i - 2));
        char final = end < bytes.size() ? bytes[end] : '\0';
        control(parameters, final);
        return end + 1;
    }

    std::vector<int> numbers(const std::string& text) const {
        std::vector<int> result{0};
        for (char c : text) {
            if (c == ';')
                result.push_back(0);
            else if (c >= '0' && c <= '9')
                result.back() = result.back() * 10 + (c - '0');
        }
        return result;
    }

    void control(const std::string& parameters, char final) {
        std::vector<int> n = numbers(parameters);
        auto first = [&](int otherwise) { return n[0] == 0 ? otherwise : n[0]; };
        if (parameters == "?25" && (final == 'l' || final == 'h')) {
            cursorVisible = final == 'h';
        } else if (parameters == "?7" && (final == 'l' || final == 'h')) {
            autoMargins_ = final == 'h';
        } else if (!parameters.empty() && parameters.back() == ' ' && final == 'q') {
            cursorShape = parameters.substr(0, parameters.size() - 1);
        } else if (final == 'H') {
            row = first(1);
            column = n.size() > 1 && n[1] != 0 ? n[1] : 1;
            pendingWrap_ = false;
        } else if (final == 'G') {
            column = first(1);
            pendingWrap_ = false;
        } else if (final == 'C') {
            column = std::min(columns_, column + first(1));
            pendingWrap_ = false;
        } else if (final == 'X') {
            for (int c = column; c < column + first(1) && c <= columns_; ++c)
                cell(row, c) = blank();
        } else if (final == 'J' && n[0] == 2) {
            for (ShownCell& c : cells_) c = blank();
        } else if (final == 'm') {
            for (int code : n) sgr(code);
        } else {
            ADD_FAILURE() << "unknown sequence: ESC [" << parameters << final;
        }
    }

    void sgr(int code) {
        if (code == 0)
            pen_ = ShownCell{};
        else if (code == 1)
            pen_.bold = true;
        else if (code == 5)
            pen_.blink = true;
        else if (code == 7)
            pen_.reverse = true;
        else if (code >= 30 && code <= 37)
            pen_.foreground = code - 30;
        else if (code >= 90 && code <= 97)
            pen_.foreground = code - 90 + 8;
        else if (code >= 40 && code <= 47)
            pen_.background = code - 40;
        else
            ADD_FAILURE() << "unknown SGR " << code;
    }

    int rows_, columns_;
    bool wrapsAtOnce_;
    std::vector<ShownCell> cells_;
    ShownCell pen_;
    bool pendingWrap_ = false;
    bool autoMargins_ = true;
};

}  // namespace kartolino::test
