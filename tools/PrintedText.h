// Characters as the printer put them on the lines of its paper, drawn with cairo: the text in
// DejaVu Sans Mono (so that a PDF reader finds it), the box-drawing, block and shade characters
// as shapes that join their neighbours. One painter serves the pages of continuous paper and
// the labels on a sheet.
#pragma once

#include <cairo.h>

#include <span>
#include <string>
#include <vector>

#include "tools/EscpReader.h"
#include "tools/PdfFont.h"

namespace kartolino::tools {

inline constexpr double pointsPerInch = 72;
inline constexpr double pointsPerUnit = pointsPerInch / unitsPerInch;  // the printer's 1/120 inch
inline constexpr double lineHeight = pointsPerInch / linesPerInch;     // 12 points

// A character on a line of the paper; line 0 is the top one.
struct PlacedChar {
    int line;
    PrintedChar c;
};

// The blank and the no-break space leave no ink.
inline bool isBlank(std::uint8_t byte) noexcept {
    return byte == ' ' || byte == 0xFF;
}

class PrintedText {
  public:
    explicit PrintedText(const MonoFonts& fonts) : fonts_(fonts) {}

    // Draws the characters with the top left corner of line 0 at the context's origin, one
    // unit of the context a point.
    void draw(cairo_t* cr, std::span<const PlacedChar> chars);

  private:
    void drawText(cairo_t* cr, std::span<const PlacedChar> chars, bool boxes);
    void drawShapes(cairo_t* cr, std::span<const PlacedChar> chars);

    const MonoFonts& fonts_;
    // Reused from one drawing to the next.
    std::vector<cairo_glyph_t> glyphs_;
    std::vector<cairo_text_cluster_t> clusters_;
    std::string utf8_;
};

}  // namespace kartolino::tools
