// The box-drawing, block and shade characters of code page 437 as shapes that fill their
// character cell, so that neighbouring cells join into unbroken lines and frames whatever the
// font's own glyphs would do.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace kartolino::tools {

struct Rectangle {
    double left, top, right, bottom;
};

// The arms of a box-drawing character from the cell's centre: 0 none, 1 single, 2 double.
struct BoxArms {
    int up, down, left, right;
};

enum class ShapeKind { lines, block, shade };

struct CellShape {
    ShapeKind kind;
    BoxArms arms{};     // lines
    Rectangle part{};   // block: the filled part of the cell, 0..1 in both directions
    double darkness{};  // shade: 0.25, 0.5 or 0.75
};

// The shape of a code page 437 byte; nothing for every other character.
std::optional<CellShape> cellShapeOf(std::uint8_t byte) noexcept;

struct StrokeSize {
    double thickness;  // of one line
    double gap;        // from the centre to each line of a double line
    double overlap;    // how far a shape reaches past the cell's edge into its neighbour
};

// The filled rectangles of a shape in a cell of the given size (origin at its top left). Shades
// give the whole cell; the caller fills it in the shade's grey.
std::vector<Rectangle> rectanglesOf(const CellShape& shape, double width, double height,
                                    const StrokeSize& size);

}  // namespace kartolino::tools
