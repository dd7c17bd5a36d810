#include "platform/Screen.h"

#include <algorithm>

#include "platform/Cp437.h"

namespace kartolino {

std::string Screen::rowText(int row) const {
    return text(row, 1, screenColumns);
}

std::string Screen::text(int row, int fromColumn, int toColumn) const {
    std::string bytes;
    for (int c = fromColumn; c <= toColumn; ++c) bytes += static_cast<char>(cellAt(row, c).ch);
    return cp437::toUtf8(bytes);
}

void Screen::fill(int top, int bottom, Cell cell) noexcept {
    for (int r = top; r <= bottom; ++r) cells_[r - 1].fill(cell);
}

void Screen::scrollUp(int top, int bottom, Cell blank) noexcept {
    for (int r = top; r < bottom; ++r) cells_[r - 1] = cells_[r];
    cells_[bottom - 1].fill(blank);
}

}  // namespace kartolino
