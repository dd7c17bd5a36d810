// The labels of a label run on sheets of labels: one label in each cell, left to right and top
// to bottom, sheet after sheet, each drawn as the printer put it on paper (the text as text,
// the frames joined) at the cell's inner margin.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "tools/LabelRun.h"
#include "tools/LabelSheets.h"
#include "tools/PdfDocument.h"
#include "tools/PdfFont.h"
#include "tools/PrintedText.h"

namespace kartolino::tools {

struct SheetOptions {
    std::size_t firstCell = 0;        // of the first sheet, from 0; later sheets start at 0
    double offsetX = 0, offsetY = 0;  // points, to the right and down; moves everything
    bool outlines = false;            // each cell's outline, as a test print
};

// Where a label of that size in points goes in a cell: its top left corner, and the scale.
struct Placement {
    double left, top, scale;
};
// At the inner margin where the label has room for it, else centred; a label larger than the
// cell is scaled down evenly to fit inside the margins.
Placement placeLabel(const LabelSheet& sheet, const SheetCell& cell, double width, double height);

// The label sizes whose labels fit a cell unscaled: "framed 2; plain ..." for a warning.
std::string sizesThatFit(const LabelSheet& sheet);

class SheetPages {
  public:
    // Told about the first label that is scaled down to fit its cell.
    using Scaled = std::function<void(const RunLabel&)>;
    SheetPages(const LabelSheet& sheet, SheetOptions options, const MonoFonts& fonts,
               std::string title, PdfDocument::Write write, Scaled scaled);

    // Into the next cell. Fails with std::runtime_error when cairo or the writing failed.
    void label(const RunLabel& label);
    // Ends the document: the last sheet as far as it is filled, or with outlines and no label
    // at all, one sheet of empty outlines numbered by cell. The number of sheets written.
    int finish();

  private:
    void startSheet(bool numbered);
    void endSheet();

    const LabelSheet& sheet_;
    SheetOptions options_;
    const MonoFonts& fonts_;
    PdfDocument document_;
    PrintedText text_;
    Scaled scaled_;
    cairo_t* cr_ = nullptr;  // while a sheet is open
    std::size_t next_;       // the cell for the next label
    bool warned_ = false;
};

}  // namespace kartolino::tools
