/*
 * Reads gLabels template files with libxml2 into a catalogue of label sheets that can be looked up
 * by name. The SheetCatalogue constructor does the reading once: XML nodes become sheets measured
 * in points and a list of equivalent names, paper names are then turned into measures, sheets
 * without a paper size are dropped, and the rest are added before the equivalents, which need
 * their targets in place. Names are compared through one normalised key, so storing, finding and
 * searching have to build it with the same function. Lookups afterwards change nothing and hand
 * out pointers into the catalogue's own list. The closing functions put a sheet's measures into
 * words, and the word search relies on that wording too.
 */
#include "tools/LabelSheets.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "tools/Translation.h"

namespace kartolino::tools {

namespace {

// Where Debian's glabels-data puts the files (gLabels 3), then where gLabels-qt and the older
// gLabels 2 kept them.
constexpr const char* packageFolders[] = {
    "/usr/share/libglabels-3.0/templates",
    "/usr/share/glabels-qt/templates",
    "/usr/share/libglabels/templates",
    "/usr/share/glabels/templates",
};
constexpr const char* package = "glabels-data";

// More cells than this on one sheet is no sheet of labels.
constexpr long mostCells = 10'000;
// Cells whose top edges lie closer than this (points) are one row; cells as close on both
// axes are one cell that two layouts both name.
constexpr double sameEdge = 0.5;

// Blanks, tabs, hyphens and underscores are dropped and ASCII capitals lowered, so "Avery L7160-B"
// and "avery l7160b" both give "averyl7160b". Other bytes, such as those of UTF-8 letters, pass
// unchanged.
std::string keyOf(std::string_view name) {
    std::string key;
    for (char c : name) {
        if (c == ' ' || c == '\t' || c == '-' || c == '_') continue;
        key += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return key;
}

// A local element name, whatever the namespace of the file.
bool named(const xmlNode* node, std::string_view name) {
    // The type is tested first because other kinds of node may carry no name, and a string_view
    // must not be compared with a null pointer.
    return node->type == XML_ELEMENT_NODE && name == reinterpret_cast<const char*>(node->name);
}

std::optional<std::string> attribute(const xmlNode* node, const char* name) {
    // xmlGetProp returns a copy that the caller owns, so it is freed here once the text is in a
    // std::string. A missing attribute gives nullopt, an empty one an empty string.
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (value == nullptr) return std::nullopt;
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

// A length as gLabels writes it: a number and a unit (pt, in, mm, cm, pc; none is points).
std::optional<double> lengthOf(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const char* begin = text->data();
    const char* end = begin + text->size();
    while (begin < end && *begin == ' ') ++begin;
    double value = 0;
    // from_chars reads a decimal point whatever the locale and stops at the first character that
    // is not part of the number, which leaves the unit in `rest`: "63.5mm" gives 63.5 and "mm",
    // hence 180 points.
    auto [rest, error] = std::from_chars(begin, end, value);
    // from_chars also accepts "inf" and "nan", which would pass through the later arithmetic, so
    // they are refused here.
    if (error != std::errc() || !std::isfinite(value)) return std::nullopt;
    std::string unit(rest, end);
    unit.erase(std::remove(unit.begin(), unit.end(), ' '), unit.end());
    if (unit.empty() || unit == "pt") return value;
    if (unit == "in") return value * 72;
    if (unit == "mm") return value * pointsPerMillimetre;
    if (unit == "cm") return value * 10 * pointsPerMillimetre;
    if (unit == "pc") return value * 12;
    return std::nullopt;
}

// Unlike a length, the whole text has to be the number: "3 " is refused. The upper limit also
// keeps the product of two counts at 100 million or less, which fits even a 32-bit long.
std::optional<long> countOf(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    long value = 0;
    auto [rest, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || rest != text->data() + text->size() || value < 1 ||
        value > mostCells)
        return std::nullopt;
    return value;
}

// Owns the parsed document and cannot be copied, so it is freed exactly once. Node pointers taken
// from it die with it, which is why the readers copy what they need into strings and numbers. The
// parse options forbid network access and silence libxml2's messages; a file that cannot be parsed
// leaves `doc` null, and root() then returns nullptr.
struct XmlFile {
    explicit XmlFile(const std::string& path)
        : doc(xmlReadFile(path.c_str(), nullptr,
                          XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING)) {}
    ~XmlFile() {
        if (doc != nullptr) xmlFreeDoc(doc);
    }
    XmlFile(const XmlFile&) = delete;
    XmlFile& operator=(const XmlFile&) = delete;
    const xmlNode* root() const { return doc ? xmlDocGetRootElement(doc) : nullptr; }
    xmlDoc* doc;
};

// Visits direct children only and cannot be stopped early: a return in the callback merely moves
// on to the next child. Callers that have to give up note it in a flag of their own.
template <typename Each>
void forChildren(const xmlNode* parent, std::string_view name, Each each) {
    for (const xmlNode* child = parent->children; child != nullptr; child = child->next)
        if (named(child, name)) each(child);
}

using PaperSizes = std::map<std::string, std::pair<double, double>>;

// An entry without an id or without two positive measures is skipped. try_emplace keeps the first
// size read for an id, so later files cannot change it.
void readPaperSizes(const xmlNode* root, PaperSizes& papers) {
    forChildren(root, "Paper-size", [&](const xmlNode* node) {
        auto id = attribute(node, "id");
        auto width = lengthOf(attribute(node, "width"));
        auto height = lengthOf(attribute(node, "height"));
        if (id && width && height && *width > 0 && *height > 0)
            papers.try_emplace(*id, *width, *height);
    });
}

// The cells of all layouts, in rows from the top, each row from the left.
void placeCells(LabelSheet& sheet, std::vector<SheetCell> cells) {
    std::stable_sort(cells.begin(), cells.end(),
                     [](const SheetCell& a, const SheetCell& b) { return a.top < b.top; });
    // A row is measured from its topmost cell, not from the cell before, so small steps cannot
    // chain into one tall row: tops of 10, 10.3 and 10.6 give one row with the first two and
    // another with the third.
    for (std::size_t first = 0; first < cells.size();) {
        std::size_t end = first + 1;
        while (end < cells.size() && cells[end].top - cells[first].top < sameEdge) ++end;
        std::vector<SheetCell> row(cells.begin() + static_cast<std::ptrdiff_t>(first),
                                   cells.begin() + static_cast<std::ptrdiff_t>(end));
        // The first sort ordered by top edge, so within a row a cell at 10.3 on the far left still
        // stands behind one at 10 further right; this sort puts them in reading order.
        std::stable_sort(row.begin(), row.end(),
                         [](const SheetCell& a, const SheetCell& b) { return a.left < b.left; });
        sheet.rowStarts.push_back(sheet.cells.size());
        for (const SheetCell& cell : row) {
            const std::size_t rowStart = sheet.rowStarts.back();
            // The size test keeps a row's first cell from being compared with the last cell of the
            // row above. That one usually lies further right, so the difference would be negative
            // and the cell would be lost as a duplicate.
            if (sheet.cells.size() > rowStart && cell.left - sheet.cells.back().left < sameEdge)
                continue;  // named by two layouts
            sheet.cells.push_back(cell);
        }
        first = end;
    }
}

// The label element of a template and its layouts; false for one that cannot be used.
bool readLabel(const xmlNode* label, LabelSheet& sheet) {
    std::optional<double> width, height;
    if (named(label, "Label-rectangle")) {
        sheet.shape = LabelShape::rectangle;
        width = lengthOf(attribute(label, "width"));
        height = lengthOf(attribute(label, "height"));
        sheet.cornerRadius = lengthOf(attribute(label, "round")).value_or(0);
    } else if (named(label, "Label-round")) {
        sheet.shape = LabelShape::round;
        // A radius gives a square bounding box of twice its length. Without one both measures stay
        // empty and the label is refused below.
        if (auto r = lengthOf(attribute(label, "radius"))) width = height = 2 * *r;
    } else if (named(label, "Label-ellipse")) {
        sheet.shape = LabelShape::ellipse;
        width = lengthOf(attribute(label, "width"));
        height = lengthOf(attribute(label, "height"));
    } else if (named(label, "Label-cd")) {
        sheet.shape = LabelShape::cd;
        if (auto r = lengthOf(attribute(label, "radius"))) width = height = 2 * *r;
    } else {
        return false;
    }
    if (!width || !height || *width <= 0 || *height <= 0) return false;
    sheet.labelWidth = *width;
    sheet.labelHeight = *height;
    forChildren(label, "Markup-margin", [&](const xmlNode* node) {
        sheet.margin = std::max(0.0, lengthOf(attribute(node, "size")).value_or(0));
    });
    std::vector<SheetCell> cells;
    bool usable = true;
    forChildren(label, "Layout", [&](const xmlNode* node) {
        auto nx = countOf(attribute(node, "nx")), ny = countOf(attribute(node, "ny"));
        // The limit counts the cells of the layouts read so far as well, before duplicates are
        // removed, and is checked before any are created. One bad layout makes the whole label
        // unusable, not just its own cells.
        if (!nx || !ny || *nx * *ny + static_cast<long>(cells.size()) > mostCells) {
            usable = false;
            return;
        }
        // Missing offsets and steps count as 0, so a layout with a single column needs no dx and
        // one with a single row no dy.
        const double x0 = lengthOf(attribute(node, "x0")).value_or(0);
        const double y0 = lengthOf(attribute(node, "y0")).value_or(0);
        const double dx = lengthOf(attribute(node, "dx")).value_or(0);
        const double dy = lengthOf(attribute(node, "dy")).value_or(0);
        for (long j = 0; j < *ny; ++j)
            for (long i = 0; i < *nx; ++i)
                cells.push_back(
                    {x0 + static_cast<double>(i) * dx, y0 + static_cast<double>(j) * dy});
        ++sheet.layouts;
    });
    if (!usable || cells.empty()) return false;
    placeCells(sheet, std::move(cells));
    return true;
}

// A second name for a sheet, kept until the sheets themselves are in the catalogue, because the
// target may stand in a later file.
struct Equivalent {
    std::string brand, part;  // the name
    std::string target;       // the key of the sheet it is the same as
};

// gLabels 2 named a template with one "name" attribute: the brand, a blank, the part.
void readName(const xmlNode* node, std::string& brand, std::string& part) {
    brand = attribute(node, "brand").value_or("");
    part = attribute(node, "part").value_or("");
    // The old form is tried only when both newer attributes are missing or empty. "Avery 7160 A"
    // splits at the first blank into "Avery" and "7160 A"; a name without a blank leaves the part
    // empty, and the callers skip it.
    if (brand.empty() && part.empty()) {
        std::string name = attribute(node, "name").value_or("");
        std::size_t blank = name.find(' ');
        brand = name.substr(0, blank);
        part = blank == std::string::npos ? "" : name.substr(blank + 1);
    }
}

// The paper of a sheet that names one of the standard sizes is measured once all files are read.
void readTemplates(const xmlNode* root, std::vector<LabelSheet>& out,
                   std::vector<Equivalent>& equivalents) {
    forChildren(root, "Template", [&](const xmlNode* node) {
        LabelSheet sheet;
        readName(node, sheet.brand, sheet.part);
        if (sheet.part.empty()) return;
        // An equivalent has no label of its own to read. Its target is taken to be of the same
        // brand: brand "Avery" with equiv "7160" looks for "avery7160".
        if (auto equiv = attribute(node, "equiv")) {
            equivalents.push_back({sheet.brand, sheet.part, keyOf(sheet.brand + *equiv)});
            return;
        }
        sheet.description =
            attribute(node, "_description").value_or(attribute(node, "description").value_or(""));
        sheet.paper = attribute(node, "size").value_or("");
        sheet.paperWidth = lengthOf(attribute(node, "width")).value_or(0);
        sheet.paperHeight = lengthOf(attribute(node, "height")).value_or(0);
        bool read = false;
        // The first label element that can be used decides the sheet; one that readLabel refuses
        // lets the search go on to the next.
        for (const xmlNode* child = node->children; child != nullptr && !read; child = child->next)
            if (child->type == XML_ELEMENT_NODE &&
                std::string_view(reinterpret_cast<const char*>(child->name)).starts_with("Label-"))
                read = readLabel(child, sheet);
        if (!read) return;
        const std::string key = keyOf(sheet.brand + sheet.part);
        // Aliases are noted only once the label has been read, so a template that was given up
        // leaves no names pointing at it. An alias without a brand takes the target's when it is
        // added.
        forChildren(node, "Alias", [&](const xmlNode* alias) {
            Equivalent same{"", "", key};
            readName(alias, same.brand, same.part);
            if (!same.part.empty()) equivalents.push_back(same);
        });
        out.push_back(std::move(sheet));
    });
}

std::vector<std::string> xmlFilesIn(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code error;
    // With the error code given, a folder that is missing or cannot be opened yields no entries
    // instead of an exception, so not every folder has to exist.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.path().extension() == ".xml") files.push_back(entry.path().string());
    }
    // A directory is listed in no fixed order. As the first definition of a name counts, sorting
    // makes the same file win on each run.
    std::sort(files.begin(), files.end());
    return files;
}

// Levenshtein distance in bytes, with a single row of the table: before round i, row[j] is the
// distance between the first i-1 bytes of `a` and the first j of `b`. "7160" and "7161" are 1
// apart.
std::size_t editDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    std::iota(row.begin(), row.end(), std::size_t{0});
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // The old value is saved before it is overwritten, since the next column needs it as
            // its diagonal.
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

}  // namespace

std::vector<std::string> templateFolders() {
    std::vector<std::string> folders;
    // A variable that is set replaces the package folders altogether, even when it is empty, in
    // which case no folder is searched. Empty pieces are skipped: "a::b:" gives "a" and "b".
    if (const char* setting = std::getenv("KARTOLINO_LABEL_TEMPLATES")) {
        std::string_view rest = setting;
        while (!rest.empty()) {
            std::size_t colon = rest.find(':');
            if (colon != 0) folders.emplace_back(rest.substr(0, colon));
            rest = colon == std::string_view::npos ? "" : rest.substr(colon + 1);
        }
        return folders;
    }
    for (const char* folder : packageFolders) folders.emplace_back(folder);
    return folders;
}

SheetCatalogue::SheetCatalogue(const std::vector<std::string>& folders) {
    PaperSizes papers;
    std::vector<LabelSheet> sheets;
    std::vector<Equivalent> equivalents;
    for (const std::string& folder : folders) {
        for (const std::string& file : xmlFilesIn(folder)) {
            XmlFile xml(file);
            const xmlNode* root = xml.root();
            if (root == nullptr) continue;
            if (named(root, "Glabels-paper-sizes")) readPaperSizes(root, papers);
            if (named(root, "Glabels-templates")) readTemplates(root, sheets, equivalents);
        }
    }
    // Where no list of paper sizes came along, the two that most sheets are made for.
    papers.try_emplace("A4", 210 * pointsPerMillimetre, 297 * pointsPerMillimetre);
    // Added after the files are read, so these two only fill gaps and never replace a size from a
    // list.
    papers.try_emplace("US-Letter", 8.5 * 72, 11 * 72);
    for (LabelSheet& sheet : sheets) {
        // A known paper name overrides the width and height in the template; an unknown one, such
        // as "Other", leaves them as read.
        if (auto paper = papers.find(sheet.paper); paper != papers.end())
            std::tie(sheet.paperWidth, sheet.paperHeight) = paper->second;
    }
    // This has to come before the sheets are added: a sheet without a paper size would otherwise
    // take its name and shut out a usable definition that follows.
    std::erase_if(sheets, [](const LabelSheet& sheet) {
        return sheet.paperWidth <= 0 || sheet.paperHeight <= 0;
    });
    for (LabelSheet& sheet : sheets) add(std::move(sheet));
    // An equivalent part number may name another one: as many rounds as the chain is long.
    for (bool progress = true; progress && !equivalents.empty();) {
        progress = false;
        std::vector<Equivalent> waiting;
        // If C names B and B names A, with C listed first, the first round adds B and the second
        // C. Each round that makes progress shortens the list, so the loop ends; names whose
        // target is missing or that only point at each other are left out.
        for (Equivalent& same : equivalents) {
            const LabelSheet* target = find(same.target);
            if (target == nullptr) {
                waiting.push_back(std::move(same));
                continue;
            }
            // Copied before add(), which may reallocate the list that `target` points into.
            LabelSheet sheet = *target;
            // In a chain this carries on the name of the sheet that was actually described, not
            // that of the equivalent in between.
            sheet.sameAs = target->sameAs.empty() ? target->name() : target->sameAs;
            sheet.brand = same.brand.empty() ? target->brand : same.brand;
            sheet.part = same.part;
            add(std::move(sheet));
            progress = true;
        }
        equivalents = std::move(waiting);
    }
    if (sheets_.empty()) {
        std::string where;
        for (const std::string& folder : folders) where += (where.empty() ? "" : ", ") + folder;
        throw std::runtime_error(
            formatted(_("no label sheets are known (none in %s): install the Debian package %s"),
                      where.c_str(), package));
    }
}

void SheetCatalogue::add(LabelSheet sheet) {
    std::string key = keyOf(sheet.brand + sheet.part);
    auto place = std::lower_bound(names_.begin(), names_.end(), key,
                                  [](const Name& n, const std::string& k) { return n.key < k; });
    if (place != names_.end() && place->key == key) return;  // the first definition counts
    // The entry holds the index the sheet is about to get, so the push_back must follow directly.
    // An index, unlike a pointer, stays right when the list grows.
    names_.insert(place, {std::move(key), sheets_.size()});
    sheets_.push_back(std::move(sheet));
}

const LabelSheet* SheetCatalogue::find(std::string_view name) const {
    const std::string key = keyOf(name);
    auto place = std::lower_bound(names_.begin(), names_.end(), key,
                                  [](const Name& n, const std::string& k) { return n.key < k; });
    // The pointer stays good as long as the catalogue is unchanged, as only the constructor adds
    // sheets.
    return place != names_.end() && place->key == key ? &sheets_[place->sheet] : nullptr;
}

std::vector<std::string> SheetCatalogue::closestNames(std::string_view name,
                                                      std::size_t count) const {
    const std::string key = keyOf(name);
    std::vector<std::pair<std::size_t, std::size_t>> ranked;  // distance, sheet
    for (const Name& n : names_) ranked.emplace_back(editDistance(key, n.key), n.sheet);
    // partial_sort must not be given a middle beyond the end, so a request for more names than
    // there are returns them all. Equal distances are ordered by the sheet's index, that is, by
    // when it was added.
    count = std::min(count, ranked.size());
    std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(count),
                      ranked.end());
    std::vector<std::string> out;
    for (std::size_t i = 0; i < count; ++i) out.push_back(sheets_[ranked[i].second].name());
    return out;
}

std::vector<const LabelSheet*> SheetCatalogue::matching(std::string_view word) const {
    const std::string key = keyOf(word);
    // A size is found with either decimal mark: "63.5" and "63,5".
    const auto withPoints = [](std::string text) {
        std::replace(text.begin(), text.end(), ',', '.');
        return text;
    };
    const std::string sizeKey = withPoints(key);
    std::vector<const LabelSheet*> out;
    // Walking the sorted keys gives the order by name. An empty key, also from a word of blanks or
    // hyphens only, is found in every string and so returns each sheet.
    for (const Name& n : names_) {
        const LabelSheet& sheet = sheets_[n.sheet];
        if (n.key.find(key) != std::string::npos ||
            keyOf(sheet.description).find(key) != std::string::npos ||
            withPoints(keyOf(labelSizeText(sheet))).find(sizeKey) != std::string::npos)
            out.push_back(&sheet);
    }
    return out;
}

std::string millimetres(double points) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", points / pointsPerMillimetre);
    std::string out = text;
    // The ".0" is cut while the mark is still a point, before the language's own replaces it: 720
    // points become "254.0" and then "254", 180 points "63.5".
    if (out.ends_with(".0")) out.resize(out.size() - 2);
    std::replace(out.begin(), out.end(), '.', decimalMark());
    return out;
}

std::string labelSizeText(const LabelSheet& sheet) {
    switch (sheet.shape) {
        case LabelShape::rectangle:
            return millimetres(sheet.labelWidth) + " x " + millimetres(sheet.labelHeight) + " mm";
        case LabelShape::round:
            return formatted(_("round %s mm"), millimetres(sheet.labelWidth).c_str());
        case LabelShape::ellipse:
            return formatted(_("oval %s x %s mm"), millimetres(sheet.labelWidth).c_str(),
                             millimetres(sheet.labelHeight).c_str());
        case LabelShape::cd:
            return formatted(_("CD %s mm"), millimetres(sheet.labelWidth).c_str());
    }
    return "";
}

// Needs a sheet with at least one row, which readLabel ensures by refusing a label without cells.
// Only the row lengths are compared, not the positions: rows of 2, 1 and 2 give "5 labels", while
// rows of equal length count as a grid even when they are shifted sideways.
std::string gridText(const LabelSheet& sheet) {
    const std::size_t columns = sheet.rowLength(0);
    bool grid = true;
    for (std::size_t row = 0; row < sheet.rows(); ++row) grid &= sheet.rowLength(row) == columns;
    if (grid) return std::to_string(columns) + " x " + std::to_string(sheet.rows());
    const std::size_t cells = sheet.cells.size();
    return formatted(P_("%zu label", "%zu labels", cells), cells);
}

}  // namespace kartolino::tools
