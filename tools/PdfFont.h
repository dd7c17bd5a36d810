// DejaVu Sans Mono, regular and bold, loaded through FreeType for cairo, with the glyph of every
// code page 437 character. cairo embeds the glyphs used in the PDF.
#pragma once

#include <cairo.h>

#include <array>
#include <cstdint>
#include <string>

namespace kartolino::tools {

class MonoFonts {
  public:
    // Fails with std::runtime_error naming the missing font and its Debian package.
    MonoFonts();
    ~MonoFonts();
    MonoFonts(const MonoFonts&) = delete;
    MonoFonts& operator=(const MonoFonts&) = delete;

    cairo_font_face_t* face(bool bold) const noexcept { return bold ? bold_ : regular_; }
    // The glyph of a code page 437 byte in the face; 0 where the font has none.
    unsigned long glyph(bool bold, std::uint8_t byte) const noexcept {
        return (bold ? boldGlyphs_ : regularGlyphs_)[byte];
    }
    // A glyph's advance in ems (all glyphs of a monospace font have the same).
    double advance() const noexcept { return advance_; }
    const std::string& file(bool bold) const noexcept { return bold ? boldFile_ : regularFile_; }

  private:
    cairo_font_face_t* regular_ = nullptr;
    cairo_font_face_t* bold_ = nullptr;
    std::array<unsigned long, 256> regularGlyphs_{};
    std::array<unsigned long, 256> boldGlyphs_{};
    double advance_ = 0.6;
    std::string regularFile_, boldFile_;
};

}  // namespace kartolino::tools
