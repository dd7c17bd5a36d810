#include "tools/BoxDrawing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Cp437.h"

namespace kartolino::tools {
namespace {

constexpr double cellWidth = 7.2, cellHeight = 12, step = 0.1;
constexpr StrokeSize stroke{0.8, 1.2, 0.3};

std::uint8_t byteOf(const char* utf8) {
    return static_cast<std::uint8_t>(cp437::fromUtf8(utf8).at(0));
}

constexpr int padding = 5;  // pixels of room around the cells for the shapes' overlap

// A raster of cells, 0.1 point a pixel, with the shapes of the characters filled in.
struct Raster {
    int width = 0, height = 0;
    std::vector<char> ink;

    explicit Raster(const std::vector<std::string>& rows) {
        std::vector<std::string> cells;
        for (const std::string& row : rows) cells.push_back(cp437::fromUtf8(row));
        for (const std::string& row : cells)
            width = std::max(width,
                             static_cast<int>(static_cast<double>(row.size()) * cellWidth / step));
        width += 2 * padding;
        height =
            static_cast<int>(static_cast<double>(cells.size()) * cellHeight / step) + 2 * padding;
        ink.assign(static_cast<std::size_t>(width * height), 0);
        for (std::size_t r = 0; r < cells.size(); ++r) {
            for (std::size_t c = 0; c < cells[r].size(); ++c) {
                auto shape = cellShapeOf(static_cast<std::uint8_t>(cells[r][c]));
                if (!shape) continue;
                const double left = static_cast<double>(c) * cellWidth + padding * step;
                const double top = static_cast<double>(r) * cellHeight + padding * step;
                for (const Rectangle& rect : rectanglesOf(*shape, cellWidth, cellHeight, stroke))
                    fill(left + rect.left, top + rect.top, left + rect.right, top + rect.bottom);
            }
        }
    }
    void fill(double left, double top, double right, double bottom) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                double px = (x + 0.5) * step, py = (y + 0.5) * step;
                if (px >= left && px < right && py >= top && py < bottom) at(x, y) = 1;
            }
        }
    }
    char& at(int x, int y) { return ink[static_cast<std::size_t>(y * width + x)]; }

    // Connected areas of ink (value 1) or of paper (value 0), four neighbours apart.
    int regions(char value) {
        std::vector<char> seen(ink.size(), 0);
        int count = 0;
        for (int start = 0; start < width * height; ++start) {
            if (seen[start] || ink[start] != value) continue;
            ++count;
            std::vector<int> stack{start};
            seen[start] = 1;
            while (!stack.empty()) {
                int i = stack.back();
                stack.pop_back();
                int x = i % width, y = i / width;
                const int next[4][2] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
                for (auto [nx, ny] : next) {
                    if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
                    int j = ny * width + nx;
                    if (!seen[j] && ink[j] == value) {
                        seen[j] = 1;
                        stack.push_back(j);
                    }
                }
            }
        }
        return count;
    }
};

struct Frame {
    const char* what;
    std::vector<std::string> rows;
    int inkPieces, paperPieces;
};

TEST(BoxDrawing, FramesAndGridsCloseAtEveryCornerAndJunction) {
    const Frame frames[] = {
        {"single frame", {"┌─┐", "│ │", "└─┘"}, 1, 2},
        {"double frame: two closed lines", {"╔═╗", "║ ║", "╚═╝"}, 2, 3},
        {"double grid: the outer line and four cells",
         {"╔═╦═╗", "║ ║ ║", "╠═╬═╣", "║ ║ ║", "╚═╩═╝"},
         5,
         6},
        {"single grid", {"┌─┬─┐", "│ │ │", "├─┼─┤", "│ │ │", "└─┴─┘"}, 1, 5},
        {"double across, single down", {"╒═╤═╕", "│ │ │", "╞═╪═╡", "│ │ │", "╘═╧═╛"}, 1, 9},
        {"single across, double down", {"╓─╥─╖", "║ ║ ║", "╟─╫─╢", "║ ║ ║", "╙─╨─╜"}, 1, 9},
    };
    for (const Frame& f : frames) {
        Raster raster(f.rows);
        EXPECT_EQ(raster.regions(1), f.inkPieces) << f.what;
        EXPECT_EQ(raster.regions(0), f.paperPieces) << f.what;
    }
}

// How many separate strokes leave the cell on each side: up, down, left, right.
std::string armsAtTheEdges(const char* glyph) {
    Raster raster({glyph});
    auto runs = [&](bool horizontal, int at) {
        int count = 0;
        char before = 0;
        for (int i = 0; i < (horizontal ? raster.width : raster.height); ++i) {
            char now = horizontal ? raster.at(i, at) : raster.at(at, i);
            count += now && !before;
            before = now;
        }
        return std::to_string(count);
    };
    // Just outside the cell, inside the overlap.
    const int outside = padding - 1;
    return runs(true, outside) + runs(true, raster.height - 1 - outside) + runs(false, outside) +
           runs(false, raster.width - 1 - outside);
}

TEST(BoxDrawing, EveryLineCharacterLeavesItsCellWithItsArms) {
    // Up, down, left, right: 0 none, 1 single, 2 double, as the glyphs show them.
    const std::pair<const char*, const char*> glyphs[] = {
        {"│", "1100"}, {"┤", "1110"}, {"╡", "1120"}, {"╢", "2210"}, {"╖", "0210"}, {"╕", "0120"},
        {"╣", "2220"}, {"║", "2200"}, {"╗", "0220"}, {"╝", "2020"}, {"╜", "2010"}, {"╛", "1020"},
        {"┐", "0110"}, {"└", "1001"}, {"┴", "1011"}, {"┬", "0111"}, {"├", "1101"}, {"─", "0011"},
        {"┼", "1111"}, {"╞", "1102"}, {"╟", "2201"}, {"╚", "2002"}, {"╔", "0202"}, {"╩", "2022"},
        {"╦", "0222"}, {"╠", "2202"}, {"═", "0022"}, {"╬", "2222"}, {"╧", "1022"}, {"╨", "2011"},
        {"╤", "0122"}, {"╥", "0211"}, {"╙", "2001"}, {"╘", "1002"}, {"╒", "0102"}, {"╓", "0201"},
        {"╫", "2211"}, {"╪", "1122"}, {"┘", "1010"}, {"┌", "0101"},
    };
    for (auto [glyph, arms] : glyphs) EXPECT_EQ(armsAtTheEdges(glyph), arms) << glyph;
}

TEST(BoxDrawing, BlocksFillTheirPartOfTheCellAndTextHasNoShape) {
    Raster blocks({"█▀▄▌▐"});
    auto inked = [&](double x, double y) {
        return blocks.at(static_cast<int>(x / step) + padding,
                         static_cast<int>(y / step) + padding) != 0;
    };
    const double mid = cellHeight / 2, w = cellWidth;
    EXPECT_TRUE(inked(0.2, 0.2) && inked(w - 0.2, cellHeight - 0.2));  // █
    EXPECT_TRUE(inked(w + 1, 1) && !inked(w + 1, mid + 1));            // ▀
    EXPECT_TRUE(!inked(2 * w + 1, 1) && inked(2 * w + 1, mid + 1));    // ▄
    EXPECT_TRUE(inked(3 * w + 1, 1) && !inked(3 * w + w - 1, 1));      // ▌
    EXPECT_TRUE(!inked(4 * w + 1, 1) && inked(4 * w + w - 1, 1));      // ▐
    EXPECT_EQ(blocks.regions(1), 2) << "▌ and ▐ do not touch";
    for (const char* text : {"A", "ß", "■", " "}) EXPECT_FALSE(cellShapeOf(byteOf(text))) << text;
    EXPECT_EQ(cellShapeOf(byteOf("▒"))->darkness, 0.5);
}

}  // namespace
}  // namespace kartolino::tools
