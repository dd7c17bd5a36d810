#include "tools/ShownValue.h"

#include <cstdio>

namespace kartolino::tools {

namespace {

// The length of the UTF-8 sequence at text[pos] when it is a well-formed one of a printable
// character (no C1 control), else 0.
std::size_t printableSequence(std::string_view text, std::size_t pos) noexcept {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    if (lead >= 0x20 && lead < 0x7F) return 1;
    std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                         : lead >= 0xE0 && lead <= 0xEF ? 3
                         : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                        : 0;
    if (length == 0 || pos + length > text.size()) return 0;
    char32_t cp = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (byte(pos + i) & 0x3F);
    }
    const bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    if (cp >= 0x80 && cp < 0xA0) return 0;  // C1 controls steer terminals too
    // The marks that turn the direction of text around would make a message read otherwise.
    if ((cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069)) return 0;
    return length;
}

}  // namespace

std::string shownValue(std::string_view value, std::size_t most) {
    std::string out;
    std::size_t shown = 0;
    for (std::size_t pos = 0; pos < value.size(); ++shown) {
        if (shown == most) {
            out += "…";
            break;
        }
        if (const std::size_t length = printableSequence(value, pos)) {
            out.append(value.substr(pos, length));
            pos += length;
            continue;
        }
        char escaped[5];
        std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(value[pos]));
        out += escaped;
        ++pos;
    }
    return out;
}

}  // namespace kartolino::tools
