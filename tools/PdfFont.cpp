#include "tools/PdfFont.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "platform/Cp437.h"
#include "tools/Translation.h"

namespace kartolino::tools {

namespace {

constexpr std::string_view family = "DejaVu Sans Mono";
constexpr std::string_view fontsFolder = "/usr/share/fonts/truetype/dejavu/";

// The font file of the family in the weight, as fontconfig finds it; where fontconfig knows
// no such family, the place where Debian's fonts-dejavu-core puts it.
std::string fontFile(bool bold) {
    std::string found;
    if (FcConfig* config = FcInitLoadConfigAndFonts()) {
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY,
                           reinterpret_cast<const FcChar8*>(std::string(family).c_str()));
        FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
            FcChar8* matchedFamily = nullptr;
            FcChar8* file = nullptr;
            int weight = 0;
            if (FcPatternGetString(match, FC_FAMILY, 0, &matchedFamily) == FcResultMatch &&
                FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
                FcPatternGetInteger(match, FC_WEIGHT, 0, &weight) == FcResultMatch &&
                family == reinterpret_cast<const char*>(matchedFamily) &&
                (weight >= FC_WEIGHT_BOLD) == bold) {
                found = reinterpret_cast<const char*>(file);
            }
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
        FcConfigDestroy(config);
    }
    if (found.empty()) {
        std::string fallback =
            std::string(fontsFolder) + (bold ? "DejaVuSansMono-Bold.ttf" : "DejaVuSansMono.ttf");
        if (std::filesystem::exists(fallback)) found = fallback;
    }
    if (found.empty()) {
        const std::string font = std::string(family) + (bold ? " Bold" : "");
        throw std::runtime_error(formatted(
            _("the font %s is missing (Debian package fonts-dejavu-core)"), font.c_str()));
    }
    return found;
}

void doneFace(void* face) {
    FT_Done_Face(static_cast<FT_Face>(face));
}

cairo_font_face_t* loadFace(FT_Library library, const std::string& file,
                            std::array<unsigned long, 256>& glyphs, double* advance) {
    FT_Face face = nullptr;
    if (FT_New_Face(library, file.c_str(), 0, &face) != 0) {
        throw std::runtime_error(formatted(_("cannot read the font file %s"), file.c_str()));
    }
    for (std::size_t byte = 32; byte < 256; ++byte) {
        glyphs[byte] = FT_Get_Char_Index(face, cp437::codePointOf(byte));
    }
    if (advance != nullptr &&
        FT_Load_Glyph(face, static_cast<FT_UInt>(glyphs['M']), FT_LOAD_NO_SCALE) == 0) {
        *advance = static_cast<double>(face->glyph->advance.x) / face->units_per_EM;
    }
    cairo_font_face_t* cairoFace = cairo_ft_font_face_create_for_ft_face(face, 0);
    static cairo_user_data_key_t faceKey;
    // The FreeType face lives as long as cairo's face: cairo lets go of it last.
    if (cairo_font_face_set_user_data(cairoFace, &faceKey, face, doneFace) !=
        CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(cairoFace);
        FT_Done_Face(face);
        throw std::runtime_error(formatted(_("cannot use the font file %s"), file.c_str()));
    }
    return cairoFace;
}

// One FreeType library for the process: cairo's font cache may hold a face past the fonts'
// own end, so the library stays until the process ends.
FT_Library freeType() {
    static FT_Library library = [] {
        FT_Library made = nullptr;
        if (FT_Init_FreeType(&made) != 0) throw std::runtime_error(_("cannot start FreeType"));
        return made;
    }();
    return library;
}

}  // namespace

MonoFonts::MonoFonts() {
    regularFile_ = fontFile(false);
    boldFile_ = fontFile(true);
    regular_ = loadFace(freeType(), regularFile_, regularGlyphs_, &advance_);
    try {
        bold_ = loadFace(freeType(), boldFile_, boldGlyphs_, nullptr);
    } catch (...) {
        cairo_font_face_destroy(regular_);
        throw;
    }
}

MonoFonts::~MonoFonts() {
    cairo_font_face_destroy(regular_);
    cairo_font_face_destroy(bold_);
}

}  // namespace kartolino::tools
