#include "tools/ShownValue.h"

#include <cstdio>

#include "platform/Cp437.h"

namespace kartolino::tools {

namespace {

// The length of the UTF-8 sequence at text[pos] when it is a well-formed one of a printable
// character, else 0: C0 and C1 controls, delete, and the marks that turn the direction of text
// around (which would make a message read otherwise) are not shown as they are.
std::size_t printableSequence(std::string_view text, std::size_t pos) noexcept {
    std::size_t end = pos;
    const char32_t cp = cp437::decodeUtf8(text, end);
    if (cp == 0xFFFD && text.substr(pos, end - pos) != "\xEF\xBF\xBD") return 0;  // malformed
    if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) return 0;
    if ((cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069)) return 0;
    return end - pos;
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
