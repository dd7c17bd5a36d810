// The 80 x 25 text screen as the program sees it: code page 437 bytes with DOS colour
// attributes, and the cursor. Front-ends only read it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace kartolino {

inline constexpr int screenRows = 25;
inline constexpr int screenColumns = 80;

// A DOS attribute byte: bits 0-3 foreground, bits 4-6 background, bit 7 blink.
struct Cell {
    std::uint8_t ch = ' ';
    std::uint8_t attr = 0x07;

    int foreground() const noexcept { return attr & 0x0F; }
    int background() const noexcept { return (attr >> 4) & 0x07; }
    bool blinks() const noexcept { return (attr & 0x80) != 0; }
    bool operator==(const Cell&) const = default;
};

constexpr std::uint8_t makeAttr(int foreground, int background) noexcept {
    return static_cast<std::uint8_t>((foreground & 0x0F) | ((background & 0x07) << 4) |
                                     ((foreground & 0x10) ? 0x80 : 0));
}

struct CursorState {
    int row = 1;     // 1 to 25
    int column = 1;  // 1 to 80
    bool visible = false;
    int startLine = 7;  // scan lines of the character cell; 7 to 8 is the underline
    int endLine = 8;
    bool operator==(const CursorState&) const = default;
};

class Screen {
  public:
    Screen() = default;

    // Rows and columns count from 1.
    const Cell& cellAt(int row, int column) const { return cells_[row - 1][column - 1]; }
    Cell& cellAt(int row, int column) { return cells_[row - 1][column - 1]; }
    const CursorState& cursor() const noexcept { return cursor_; }
    CursorState& cursor() noexcept { return cursor_; }

    // The row's 80 characters as UTF-8, through the code page table (byte 0 shows as a blank).
    std::string rowText(int row) const;
    // Characters count, columns from..to inclusive, as UTF-8.
    std::string text(int row, int fromColumn, int toColumn) const;

    void fill(int top, int bottom, Cell cell) noexcept;
    void scrollUp(int top, int bottom, Cell blank) noexcept;

  private:
    std::array<std::array<Cell, screenColumns>, screenRows> cells_{};
    CursorState cursor_{};
};

}  // namespace kartolino
