#include "tools/BoxDrawing.h"

#include <algorithm>
#include <array>

namespace kartolino::tools {

namespace {

constexpr std::uint8_t firstLineByte = 0xB3, lastLineByte = 0xDA;

// Up, down, left, right of the box-drawing characters 0xB3 to 0xDA, in byte order.
constexpr std::array<BoxArms, lastLineByte - firstLineByte + 1> lineArms = {{
    {1, 1, 0, 0},  // B3 │
    {1, 1, 1, 0},  // B4 ┤
    {1, 1, 2, 0},  // B5 ╡
    {2, 2, 1, 0},  // B6 ╢
    {0, 2, 1, 0},  // B7 ╖
    {0, 1, 2, 0},  // B8 ╕
    {2, 2, 2, 0},  // B9 ╣
    {2, 2, 0, 0},  // BA ║
    {0, 2, 2, 0},  // BB ╗
    {2, 0, 2, 0},  // BC ╝
    {2, 0, 1, 0},  // BD ╜
    {1, 0, 2, 0},  // BE ╛
    {0, 1, 1, 0},  // BF ┐
    {1, 0, 0, 1},  // C0 └
    {1, 0, 1, 1},  // C1 ┴
    {0, 1, 1, 1},  // C2 ┬
    {1, 1, 0, 1},  // C3 ├
    {0, 0, 1, 1},  // C4 ─
    {1, 1, 1, 1},  // C5 ┼
    {1, 1, 0, 2},  // C6 ╞
    {2, 2, 0, 1},  // C7 ╟
    {2, 0, 0, 2},  // C8 ╚
    {0, 2, 0, 2},  // C9 ╔
    {2, 0, 2, 2},  // CA ╩
    {0, 2, 2, 2},  // CB ╦
    {2, 2, 0, 2},  // CC ╠
    {0, 0, 2, 2},  // CD ═
    {2, 2, 2, 2},  // CE ╬
    {1, 0, 2, 2},  // CF ╧
    {2, 0, 1, 1},  // D0 ╨
    {0, 1, 2, 2},  // D1 ╤
    {0, 2, 1, 1},  // D2 ╥
    {2, 0, 0, 1},  // D3 ╙
    {1, 0, 0, 2},  // D4 ╘
    {0, 1, 0, 2},  // D5 ╒
    {0, 2, 0, 1},  // D6 ╓
    {2, 2, 1, 1},  // D7 ╫
    {1, 1, 2, 2},  // D8 ╪
    {1, 0, 1, 0},  // D9 ┘
    {0, 1, 0, 1},  // DA ┌
}};

struct BlockPart {
    std::uint8_t byte;
    Rectangle part;
};

constexpr BlockPart blockParts[] = {
    {0xDB, {0, 0, 1, 1}},    // █ full block
    {0xDC, {0, 0.5, 1, 1}},  // ▄ lower half
    {0xDD, {0, 0, 0.5, 1}},  // ▌ left half
    {0xDE, {0.5, 0, 1, 1}},  // ▐ right half
    {0xDF, {0, 0, 1, 0.5}},  // ▀ upper half
};

constexpr double shadeOf(std::uint8_t byte) noexcept {
    return byte == 0xB0 ? 0.25 : byte == 0xB1 ? 0.5 : 0.75;  // ░ ▒ ▓
}

// A stroke along one axis: `offset` from the centre across it, from `from` to `to` along it.
struct Segment {
    double offset, from, to;
};

// The strokes of the two arms on one axis (negative side: left or up; positive: right or
// down) of a cell `length` long on that axis, meeting the arms of the other axis. A double
// line's two strokes stop at the near line of the crossing axis where that axis has an arm on
// their side, and run on to its far line where it has none, so corners and junctions close.
std::vector<Segment> axisSegments(int negativeArm, int positiveArm, int crossNegative,
                                  int crossPositive, double length, const StrokeSize& size) {
    std::vector<Segment> out;
    const int type = std::max(negativeArm, positiveArm);
    if (type == 0) return out;
    const int crossType = std::max(crossNegative, crossPositive);
    const double centre = length / 2, half = size.thickness / 2, g = size.gap;
    const double start = -size.overlap, end = length + size.overlap;
    std::vector<double> offsets = type == 1 ? std::vector<double>{0} : std::vector<double>{-g, g};
    for (double offset : offsets) {
        if (type == 1 && negativeArm != 0 && positiveArm != 0) {
            out.push_back({offset, start, end});  // a single line runs straight through
            continue;
        }
        double negativeEnd = centre + half, positiveStart = centre - half;
        if (crossType == 2) {
            bool armOnItsSide = offset < 0   ? crossNegative != 0
                                : offset > 0 ? crossPositive != 0
                                             : crossNegative != 0 && crossPositive != 0;
            negativeEnd = armOnItsSide ? centre - g + half : centre + g + half;
            positiveStart = armOnItsSide ? centre + g - half : centre - g - half;
        }
        if (negativeArm != 0) out.push_back({offset, start, negativeEnd});
        if (positiveArm != 0) out.push_back({offset, positiveStart, end});
    }
    return out;
}

}  // namespace

std::optional<CellShape> cellShapeOf(std::uint8_t byte) noexcept {
    if (byte >= firstLineByte && byte <= lastLineByte)
        return CellShape{ShapeKind::lines, lineArms[byte - firstLineByte], {}, 0};
    for (const BlockPart& block : blockParts)
        if (block.byte == byte) return CellShape{ShapeKind::block, {}, block.part, 0};
    if (byte >= 0xB0 && byte <= 0xB2) return CellShape{ShapeKind::shade, {}, {}, shadeOf(byte)};
    return std::nullopt;
}

std::vector<Rectangle> rectanglesOf(const CellShape& shape, double width, double height,
                                    const StrokeSize& size) {
    const double e = size.overlap;
    std::vector<Rectangle> out;
    if (shape.kind == ShapeKind::shade) {
        out.push_back({-e, -e, width + e, height + e});
        return out;
    }
    if (shape.kind == ShapeKind::block) {
        // Edges on the cell's border reach into the neighbour; inner edges stay exact.
        const Rectangle& p = shape.part;
        auto edge = [e](double fraction, double full) {
            return fraction == 0 ? -e : fraction == 1 ? full + e : fraction * full;
        };
        out.push_back({edge(p.left, width), edge(p.top, height), edge(p.right, width),
                       edge(p.bottom, height)});
        return out;
    }
    const BoxArms& a = shape.arms;
    const double half = size.thickness / 2;
    for (const Segment& s : axisSegments(a.left, a.right, a.up, a.down, width, size)) {
        const double y = height / 2 + s.offset;
        out.push_back({s.from, y - half, s.to, y + half});
    }
    for (const Segment& s : axisSegments(a.up, a.down, a.left, a.right, height, size)) {
        const double x = width / 2 + s.offset;
        out.push_back({x - half, s.from, x + half, s.to});
    }
    return out;
}

}  // namespace kartolino::tools
