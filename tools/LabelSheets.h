// The sheets of self-adhesive labels that people buy, by their maker's name and part number, as
// the label-template files of gLabels describe them (Debian's glabels-data): the paper, the size
// of one label, and where the labels stand on the sheet.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kartolino::tools {

enum class LabelShape { rectangle, round, ellipse, cd };

// Where a label's top left corner stands, in points from the paper's top left corner.
struct SheetCell {
    double left, top;
};

struct LabelSheet {
    std::string brand, part, description;
    std::string sameAs;  // for an equivalent part number: the sheet it names ("Avery 7160")
    std::string paper;   // the paper's name ("A4", "US-Letter"), or "Other"
    double paperWidth = 0, paperHeight = 0;  // points, as everything below
    LabelShape shape = LabelShape::rectangle;
    double labelWidth = 0, labelHeight = 0;  // the bounding box of a round label
    double cornerRadius = 0;
    double margin = 0;  // the label's inner margin, which nothing should be printed in
    // Left to right, then top to bottom, over all the layouts of the sheet: the cells of one
    // row share their top edge.
    std::vector<SheetCell> cells;
    std::vector<std::size_t> rowStarts;  // the index in `cells` of each row's first cell
    std::size_t layouts = 0;

    std::string name() const { return brand + " " + part; }
    std::size_t rows() const noexcept { return rowStarts.size(); }
    // The cells of row `row` (from 0).
    std::size_t rowLength(std::size_t row) const noexcept {
        return (row + 1 < rowStarts.size() ? rowStarts[row + 1] : cells.size()) - rowStarts[row];
    }
};

inline constexpr double pointsPerMillimetre = 72 / 25.4;

// The folders searched for template files: those the environment variable
// KARTOLINO_LABEL_TEMPLATES names (separated by colons), else the places where the gLabels
// packages put them.
std::vector<std::string> templateFolders();

class SheetCatalogue {
  public:
    // Reads every template file in the folders (the first definition of a name counts).
    // Fails with std::runtime_error, naming the package to install, when none holds a sheet.
    explicit SheetCatalogue(const std::vector<std::string>& folders);

    // The sheet of that name, the brand and the part in any case, with or without blanks;
    // nullptr when there is none.
    const LabelSheet* find(std::string_view name) const;
    // The names nearest to one that was not found, nearest first.
    std::vector<std::string> closestNames(std::string_view name, std::size_t count) const;
    // The sheets whose name, description or label size as the list shows it ("70x37") holds the
    // word (in any case, blanks left out); all with an empty word. Sorted by name.
    std::vector<const LabelSheet*> matching(std::string_view word) const;

    std::size_t size() const noexcept { return sheets_.size(); }

  private:
    struct Name {
        std::string key;  // lower case, without blanks
        std::size_t sheet;
    };
    void add(LabelSheet sheet);

    std::vector<LabelSheet> sheets_;  // one per name, equivalent part numbers included
    std::vector<Name> names_;         // sorted by key
};

// Points in millimetres to a tenth, without a ".0", with the decimal mark of the messages'
// language: "70", "63.5" ("63,5" in German).
std::string millimetres(double points);
// The label size as a list shows it, in the user's language: "70 x 37 mm", "round 117 mm".
std::string labelSizeText(const LabelSheet& sheet);
// The grid: "3 x 8", or "5 labels" (in the user's language) where the layouts make no one grid.
std::string gridText(const LabelSheet& sheet);

}  // namespace kartolino::tools
