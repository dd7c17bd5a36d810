#include "tools/SheetPages.h"

#include <algorithm>
#include <cmath>

#include "platform/LabelSizes.h"
#include "tools/Translation.h"

namespace kartolino::tools {

namespace {

// A label counts as fitting when it is no more than this (points) larger than the cell: the
// template's measures and the printer's grid are both rounded.
constexpr double fitTolerance = 0.01;
constexpr double outlineWidth = 0.5;  // points
constexpr double outlineGrey = 0.5;
constexpr double numberSize = 10;  // points: the numbers of an empty test print

bool fits(const LabelSheet& sheet, double width, double height) noexcept {
    return width <= sheet.labelWidth + fitTolerance && height <= sheet.labelHeight + fitTolerance;
}

void roundedRectangle(cairo_t* cr, double left, double top, double width, double height,
                      double radius) {
    radius = std::clamp(radius, 0.0, std::min(width, height) / 2);
    if (radius == 0) {
        cairo_rectangle(cr, left, top, width, height);
        return;
    }
    const double right = left + width, bottom = top + height;
    cairo_new_sub_path(cr);
    cairo_arc(cr, right - radius, top + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, right - radius, bottom - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, left + radius, bottom - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, left + radius, top + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

}  // namespace

Placement placeLabel(const LabelSheet& sheet, const SheetCell& cell, double width, double height) {
    const double w = sheet.labelWidth, h = sheet.labelHeight;
    const double margin = std::min(sheet.margin, std::min(w, h) / 4);
    double scale = 1;
    if (!fits(sheet, width, height) && width > 0 && height > 0)
        scale = std::min((w - 2 * margin) / width, (h - 2 * margin) / height);
    const double insetX = std::clamp((w - width * scale) / 2, 0.0, margin);
    const double insetY = std::clamp((h - height * scale) / 2, 0.0, margin);
    return {cell.left + insetX, cell.top + insetY, scale};
}

std::string sizesThatFit(const LabelSheet& sheet) {
    std::string framed;
    for (std::size_t i = 0; i < labelSizes.size(); ++i) {
        const LabelBox box = framedBox(labelSizes[i]);
        if (fits(sheet, box.width * pointsPerUnit, box.lines * lineHeight))
            framed += (framed.empty() ? "" : ", ") + std::to_string(i + 1);
    }
    if (framed.empty()) framed = _("none");
    const auto columns = static_cast<int>(
        std::floor((sheet.labelWidth + fitTolerance) / (normalPitch * pointsPerUnit)));
    const std::string plain =
        !fits(sheet, 0, plainLines * lineHeight) || columns < 1
            ? _("none")
            : formatted(P_("any size, as long as no line is longer than %d character",
                           "any size, as long as no line is longer than %d characters",
                           static_cast<unsigned long>(columns)),
                        columns);
    return formatted(_("framed %s; plain %s"), framed.c_str(), plain.c_str());
}

SheetPages::SheetPages(const LabelSheet& sheet, SheetOptions options, const MonoFonts& fonts,
                       std::string title, PdfDocument::Write write, Scaled scaled)
    : sheet_(sheet),
      options_(options),
      fonts_(fonts),
      document_(std::move(title), std::move(write)),
      text_(fonts),
      scaled_(std::move(scaled)),
      next_(std::min(options.firstCell, sheet.cells.size() - 1)) {}

void SheetPages::label(const RunLabel& label) {
    if (cr_ == nullptr) startSheet(false);
    const double width = label.width * pointsPerUnit, height = label.lines * lineHeight;
    const Placement place = placeLabel(sheet_, sheet_.cells[next_], width, height);
    if (place.scale < 1 && !warned_) {
        warned_ = true;
        if (scaled_) scaled_(label);
    }
    cairo_save(cr_);
    cairo_translate(cr_, place.left + options_.offsetX, place.top + options_.offsetY);
    cairo_scale(cr_, place.scale, place.scale);
    text_.draw(cr_, label.chars);
    cairo_restore(cr_);
    if (++next_ == sheet_.cells.size()) {
        endSheet();
        next_ = 0;
    }
}

void SheetPages::startSheet(bool numbered) {
    cr_ = document_.startPage(sheet_.paperWidth, sheet_.paperHeight);
    if (!options_.outlines) return;
    cairo_save(cr_);
    cairo_translate(cr_, options_.offsetX, options_.offsetY);
    for (const SheetCell& cell : sheet_.cells) {
        roundedRectangle(cr_, cell.left, cell.top, sheet_.labelWidth, sheet_.labelHeight,
                         sheet_.cornerRadius);
    }
    cairo_set_source_rgb(cr_, outlineGrey, outlineGrey, outlineGrey);
    cairo_set_line_width(cr_, outlineWidth);
    cairo_stroke(cr_);
    if (numbered) {
        cairo_set_source_rgb(cr_, 0, 0, 0);
        cairo_set_font_face(cr_, fonts_.face(false));
        cairo_set_font_size(cr_, std::min(numberSize, sheet_.labelHeight / 2));
        for (std::size_t i = 0; i < sheet_.cells.size(); ++i) {
            const std::string number = std::to_string(i + 1);
            cairo_text_extents_t extents;
            cairo_text_extents(cr_, number.c_str(), &extents);
            const SheetCell& cell = sheet_.cells[i];
            cairo_move_to(cr_,
                          cell.left + (sheet_.labelWidth - extents.width) / 2 - extents.x_bearing,
                          cell.top + (sheet_.labelHeight - extents.height) / 2 - extents.y_bearing);
            cairo_show_text(cr_, number.c_str());
        }
    }
    cairo_restore(cr_);
}

void SheetPages::endSheet() {
    document_.endPage();
    cr_ = nullptr;
}

int SheetPages::finish() {
    if (cr_ != nullptr) endSheet();
    if (document_.pages() == 0 && options_.outlines) {
        startSheet(true);
        endSheet();
    }
    return document_.finish();
}

}  // namespace kartolino::tools
