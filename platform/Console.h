// The program's only way to the user: the text screen and the keyboard. All text here is code
// page 437 bytes (write literals as "..."_cp). Rows and columns count from 1.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Screen.h"
#include "platform/Terminal.h"

namespace kartolino {

// A key as the program reads it: one character, or two for an extended key (a zero character
// followed by the scan code).
using Key = std::string;

inline Key extendedKey(std::uint8_t scanCode) {
    return Key{'\0', static_cast<char>(scanCode)};
}

class Console {
  public:
    explicit Console(Terminal& terminal) : terminal_(terminal) {}
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    const Screen& screen() const noexcept { return screen_; }
    Terminal& terminal() noexcept { return terminal_; }

    // Cursor and colours. `locate` accepts rows inside the text window and row 25; anything
    // else fails with 5.
    void locate(int row, int column);
    void showCursor(bool visible) noexcept { screen_.cursor().visible = visible; }
    void setCursorShape(int startLine, int endLine) noexcept;
    // Foreground 0 to 15 (+16 blinks), background 0 to 15, of which the low three bits count.
    void setColours(int foreground, int background) noexcept;
    std::uint8_t attribute() const noexcept { return attr_; }

    // Writing. A text item that does not fit into the rest of the row starts on the next row
    // (unless the cursor is in column 1); a character in column 80 leaves the cursor there, so
    // a write that ends in column 80 never scrolls; a line end on the window's bottom row
    // scrolls the window.
    void print(std::string_view text);
    void printLine(std::string_view text = {});
    void lineEnd();
    void printBlanks(int n);  // n MOD 80 blanks; negative n counts as 0
    void goToColumn(int n);
    void printNumber(long long n);  // as a text item: sign place, digits, one blank
    static std::string formatNumber(long long n);
    // Writes a command's output: CR, LF, backspace, tab and bell are understood, other control
    // bytes dropped, everything else shown as it stands.
    void writeTeletype(std::string_view text);

    void clear();  // the text window, in the current colours; cursor to its top row
    void setTextWindow(int top, int bottom);  // 1 <= top <= bottom <= 25, else failure 5
    void resetTextWindow();
    void selectPage0() noexcept {}  // the program only ever has page 0

    // Keys. Ctrl+C ends the program with "*Break*" (ProgramExit) in every read.
    Key pollKey();  // at once: "" when no key waits
    Key waitKey();  // blocks until a key arrives; gives what pollKey would have given
    Key readKey();  // blocks; an extended key gives the zero character alone
    // One typed line at the cursor, with the editing keys and the comma and quote rules (the
    // line editor, LineEditor.cpp). "§" and the code page's other glyphs at the control bytes
    // go into it as those bytes; the single-key reads above beep at them.
    std::string readLine(std::string_view prompt = {});
    void setSoftKey(int n, std::string_view text);  // F1..F10, at most 15 characters kept

    // Clock and bell.
    double timeOfDay();                 // seconds since midnight
    std::string today();                // "MM-DD-YYYY"
    void sleepSeconds(double seconds);  // keys typed meanwhile stay queued
    void beep() { terminal_.beep(); }

    // Shows the screen now; every wait does this by itself.
    void flush() { terminal_.present(screen_); }

  private:
    // The next key: a character (a soft key's text one by one), an extended key, or where the
    // line editor asks for them a typed glyph whose byte lies among the control bytes ("§" is
    // 0x15, "♪" 0x0D), which is text there. A single-key read beeps at such a glyph as at a
    // character that the code page lacks.
    enum class Glyphs { beep, asText };
    std::optional<KeyEvent> nextKey(std::optional<Terminal::Millis> deadline, Glyphs glyphs);
    void putChar(std::uint8_t ch);
    void beginItem(std::size_t width);
    std::string editLine();
    Cell blank() const noexcept { return Cell{' ', attr_}; }
    int& row() noexcept { return screen_.cursor().row; }
    int& column() noexcept { return screen_.cursor().column; }

    Terminal& terminal_;
    Screen screen_;
    std::uint8_t attr_ = 0x07;
    int windowTop_ = 1;
    int windowBottom_ = 25;
    bool wrapPending_ = false;  // a character went into column 80; the next one goes below
    std::array<std::string, 10> softKeys_;
    std::deque<char> softPending_;
};

}  // namespace kartolino
