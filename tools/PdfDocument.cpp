#include "tools/PdfDocument.h"

#include <cairo-pdf.h>

#include <stdexcept>
#include <utility>

#include "tools/Translation.h"

namespace kartolino::tools {

PdfDocument::PdfDocument(std::string title, Write write)
    : title_(std::move(title)), write_(std::move(write)) {}

PdfDocument::~PdfDocument() {
    if (cr_ != nullptr) cairo_destroy(cr_);
    if (surface_ != nullptr) cairo_surface_destroy(surface_);
}

cairo_t* PdfDocument::startPage(double width, double height) {
    if (surface_ != nullptr) {
        cairo_pdf_surface_set_size(surface_, width, height);
        return cr_;
    }
    auto writeThrough = [](void* closure, const unsigned char* data,
                           unsigned int length) -> cairo_status_t {
        auto* self = static_cast<PdfDocument*>(closure);
        if (self->writeFailed_ ||
            !self->write_(std::string_view(reinterpret_cast<const char*>(data), length))) {
            self->writeFailed_ = true;
            return CAIRO_STATUS_WRITE_ERROR;
        }
        return CAIRO_STATUS_SUCCESS;
    };
    surface_ = cairo_pdf_surface_create_for_stream(writeThrough, this, width, height);
    cr_ = cairo_create(surface_);
    if (!title_.empty())
        cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_TITLE, title_.c_str());
    cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATOR, "kartolino-pdf");
    checkStatus();
    return cr_;
}

void PdfDocument::endPage() {
    cairo_show_page(cr_);
    ++pages_;
    checkStatus();
}

void PdfDocument::checkStatus() const {
    cairo_status_t status = surface_ ? cairo_surface_status(surface_) : CAIRO_STATUS_SUCCESS;
    if (status == CAIRO_STATUS_SUCCESS && cr_ != nullptr) status = cairo_status(cr_);
    if (writeFailed_) throw std::runtime_error(_("cannot write the PDF"));
    if (status != CAIRO_STATUS_SUCCESS) {
        throw std::runtime_error(std::string("cairo: ") + cairo_status_to_string(status));
    }
}

int PdfDocument::finish() {
    if (surface_ == nullptr) return 0;
    cairo_destroy(cr_);
    cr_ = nullptr;
    cairo_surface_finish(surface_);
    checkStatus();
    return pages_;
}

}  // namespace kartolino::tools
