#include "tools/PrintedText.h"

#include <algorithm>
#include <optional>
#include <tuple>

#include "platform/Cp437.h"
#include "tools/BoxDrawing.h"

namespace kartolino::tools {

namespace {

// From the top of a line to the baseline: the font's descenders end at the line's bottom.
constexpr double baseline = 9.2;

// Where a character is drawn, in 1/120 inch. A box character of normal pitch stands on the
// grid of whole characters: after condensed text a frame's border is a unit or two off it
// (17 condensed characters are 119 units, not 120), which paper hides but a screen shows as a
// notch in the frame.
int drawnX(const PrintedChar& c, bool isBox) noexcept {
    if (!isBox || c.condensed) return c.x;
    return (c.x + normalPitch / 2) / normalPitch * normalPitch;
}

StrokeSize strokeFor(bool bold) noexcept {
    return bold ? StrokeSize{1.25, 1.35, 0.3} : StrokeSize{0.8, 1.2, 0.3};
}

// Rectangles that continue one another become one: a run of "═" one long stroke, a frame's
// "║" one stroke down all its lines. Fewer and longer shapes make the file smaller and faster
// to write, and leave no seam where cells meet.
std::vector<Rectangle> merged(std::vector<Rectangle> rectangles) {
    auto mergeAlong = [&](bool horizontal) {
        auto key = [horizontal](const Rectangle& r) {
            return horizontal ? std::tuple(r.top, r.bottom, r.left)
                              : std::tuple(r.left, r.right, r.top);
        };
        std::sort(rectangles.begin(), rectangles.end(),
                  [&](const Rectangle& a, const Rectangle& b) { return key(a) < key(b); });
        std::vector<Rectangle> out;
        for (const Rectangle& r : rectangles) {
            if (!out.empty()) {
                Rectangle& last = out.back();
                bool sameBand = horizontal ? last.top == r.top && last.bottom == r.bottom
                                           : last.left == r.left && last.right == r.right;
                if (sameBand && (horizontal ? r.left <= last.right : r.top <= last.bottom)) {
                    if (horizontal)
                        last.right = std::max(last.right, r.right);
                    else
                        last.bottom = std::max(last.bottom, r.bottom);
                    continue;
                }
            }
            out.push_back(r);
        }
        rectangles = std::move(out);
    };
    mergeAlong(true);
    mergeAlong(false);
    return rectangles;
}

}  // namespace

void PrintedText::draw(cairo_t* cr, std::span<const PlacedChar> chars) {
    // The box characters go into the text as well, so that the text layer holds the frames;
    // drawn in white under everything else, they show only as their shapes.
    drawText(cr, chars, true);
    drawText(cr, chars, false);
    drawShapes(cr, chars);
}

// The characters as runs of text: either the box characters alone or all others. A run holds
// neighbouring characters of one line in one style, blanks between them included.
void PrintedText::drawText(cairo_t* cr, std::span<const PlacedChar> chars, bool boxes) {
    cairo_set_source_rgb(cr, boxes ? 1 : 0, boxes ? 1 : 0, boxes ? 1 : 0);
    const double normalEm = normalPitch * pointsPerUnit / fonts_.advance();
    std::optional<PrintedChar> runStyle;
    int runLine = -1, nextX = 0;
    std::size_t keptGlyphs = 0, keptBytes = 0;  // the run without its trailing blanks

    auto flush = [&] {
        if (runStyle && keptGlyphs > 0) {
            glyphs_.resize(keptGlyphs);
            clusters_.resize(keptGlyphs);
            utf8_.resize(keptBytes);
            cairo_set_font_face(cr, fonts_.face(runStyle->bold));
            cairo_matrix_t matrix;
            cairo_matrix_init_scale(&matrix, runStyle->width() * pointsPerUnit / fonts_.advance(),
                                    normalEm);
            cairo_set_font_matrix(cr, &matrix);
            cairo_show_text_glyphs(cr, utf8_.data(), static_cast<int>(utf8_.size()), glyphs_.data(),
                                   static_cast<int>(glyphs_.size()), clusters_.data(),
                                   static_cast<int>(clusters_.size()),
                                   cairo_text_cluster_flags_t{});
        }
        runStyle.reset();
        glyphs_.clear();
        clusters_.clear();
        utf8_.clear();
        keptGlyphs = keptBytes = 0;
    };

    for (const PlacedChar& p : chars) {
        const bool blank = isBlank(p.c.byte);
        const bool isBox = cellShapeOf(p.c.byte).has_value();
        const bool continues = runStyle && p.line == runLine && p.c.x == nextX &&
                               p.c.bold == runStyle->bold && p.c.condensed == runStyle->condensed;
        if (blank) {
            if (!continues) continue;  // blanks only ever join a run
        } else if (isBox != boxes) {
            flush();
            continue;
        } else if (!continues) {
            flush();
            runStyle = p.c;
            runLine = p.line;
        }
        std::string_view glyph = cp437::glyphs[p.c.byte];
        glyphs_.push_back({fonts_.glyph(p.c.bold, p.c.byte), drawnX(p.c, isBox) * pointsPerUnit,
                           p.line * lineHeight + baseline});
        clusters_.push_back({static_cast<int>(glyph.size()), 1});
        utf8_ += glyph;
        if (!blank) {
            keptGlyphs = glyphs_.size();
            keptBytes = utf8_.size();
        }
        nextX = p.c.x + p.c.width();
    }
    flush();
}

// Box-drawing characters as filled rectangles in black, shades in their grey.
void PrintedText::drawShapes(cairo_t* cr, std::span<const PlacedChar> chars) {
    constexpr double shades[] = {0.25, 0.5, 0.75};
    std::vector<Rectangle> byColour[4];  // the three shades, then black
    for (const PlacedChar& p : chars) {
        std::optional<CellShape> shape = cellShapeOf(p.c.byte);
        if (!shape) continue;
        std::size_t colour = 3;
        for (std::size_t i = 0; i < 3; ++i)
            if (shape->kind == ShapeKind::shade && shape->darkness == shades[i]) colour = i;
        const double left = drawnX(p.c, true) * pointsPerUnit, top = p.line * lineHeight;
        for (const Rectangle& r :
             rectanglesOf(*shape, p.c.width() * pointsPerUnit, lineHeight, strokeFor(p.c.bold))) {
            byColour[colour].push_back(
                {left + r.left, top + r.top, left + r.right, top + r.bottom});
        }
    }
    for (std::size_t colour = 0; colour < 4; ++colour) {
        if (byColour[colour].empty()) continue;
        for (const Rectangle& r : merged(std::move(byColour[colour])))
            cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
        const double grey = colour == 3 ? 0 : 1 - shades[colour];
        cairo_set_source_rgb(cr, grey, grey, grey);
        cairo_fill(cr);
    }
}

}  // namespace kartolino::tools
