// The printer bytes of one label as the label layout gives them, line by line, for the tests of
// the label output and of the browser that prints it. Texts are UTF-8 here; the bytes are code
// page 437.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Cp437.h"
#include "support/Texts.h"

namespace kartolino::test {

// The layout of a size: the right border's print column, the lines above the salutation and
// (one less than) below the post code line, and the lines a label has in either style.
struct ExpectedSize {
    int border, top, bottom;
    int plainLines, framedLines;
};
inline constexpr ExpectedSize expectedSizes[] = {
    {40, 2, 2, 10, 10},  // 1: 105 x 42,0
    {26, 1, 2, 9, 9},    // 2: 70 x 42,0
    {34, 1, 2, 9, 9},    // 3: 88,9 x 35,7
    {34, 0, 0, 6, 8},    // 4: 88,9 x 23,0
    {27, 5, 7, 18, 18},  // 5: 71,5 x 69,6
};
inline constexpr ExpectedSize expectedNoSize{0, 0, 0, 6, 0};

inline const std::string crlf = "\r\n";
inline const std::string nlqOnBytes{"\x1bx\x01", 3};
inline const std::string nlqOffBytes{"\x1bx\x00", 3};
inline const std::string siByte = "\x0f";   // condensed on
inline const std::string dc2Byte = "\x12";  // condensed off

inline std::string cp(std::string_view utf8) {
    return cp437::fromUtf8(utf8);
}

// An address as typed (UTF-8, without filling blanks).
struct TypedAddress {
    std::string firstName, lastName, street, postCode, city;
};

// Blank-filled to the field's width, in code page 437.
inline std::string filled(std::string_view utf8, std::size_t width) {
    std::string text = cp(utf8);
    text.resize(width, ' ');
    return text;
}

// "║ ", the text, blanks up to the border column and "║": the channel counts one column for
// every byte of 32 or more; a text that ends past the column before the border puts the border
// at its column on a line of its own.
inline std::string framedLine(int border, const std::string& text) {
    const int lastColumn = 2 + static_cast<int>(text.size());
    if (lastColumn > border - 1)
        return cp("║ ") + text + crlf + blanks(border - 1) + cp("║") + crlf;
    return cp("║ ") + text + blanks(border - 1 - lastColumn) + cp("║") + crlf;
}

inline std::string expectedFramedLabel(const ExpectedSize& s, bool nlq, const TypedAddress& a) {
    const std::string edge = repeat(cp("═"), s.border - 2);
    std::string bytes = (nlq ? nlqOnBytes : "") + cp("╔") + edge + cp("╗") + crlf;
    for (int i = 0; i < s.top - 1; ++i) bytes += framedLine(s.border, "");
    bytes += cp("║ ") + siByte + "Herrn/Frau/Firma " + dc2Byte + blanks(s.border - 20) + blanks(7) +
             cp("║") + crlf;
    bytes += framedLine(s.border, cp(a.firstName) + " " + cp(a.lastName));
    bytes += framedLine(s.border, cp(a.street));
    bytes += framedLine(s.border, "");
    bytes += framedLine(s.border, filled(a.postCode, 4) + " " + filled(a.city, 15));
    for (int i = 0; i < s.bottom - 1; ++i) bytes += framedLine(s.border, "");
    bytes += cp("╚") + edge + cp("╝") + crlf;
    return bytes + nlqOffBytes + crlf;
}

inline std::string expectedPlainLabel(const ExpectedSize& s, bool nlq, const TypedAddress& a) {
    const std::string font = nlq ? nlqOnBytes : "";
    std::string bytes;
    for (int i = 0; i < s.top; ++i) bytes += font + crlf;
    bytes += (s.top == 0 ? font : "") + siByte + "    Herrn/Frau/Firma" + dc2Byte + crlf;
    bytes += "  " + cp(a.firstName) + " " + cp(a.lastName) + crlf;
    bytes += "  " + filled(a.street, 30) + crlf;
    bytes += crlf;
    bytes += "  " + filled(a.postCode, 4) + " " + filled(a.city, 15) + crlf;
    for (int i = 0; i < s.bottom + 1; ++i) bytes += nlqOffBytes + crlf;
    return bytes;
}

// The label's lines, without their line ends.
inline std::vector<std::string> linesOf(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find(crlf, start)) != std::string::npos; start = end + 2)
        lines.push_back(bytes.substr(start, end - start));
    if (start < bytes.size()) lines.push_back(bytes.substr(start));
    return lines;
}

}  // namespace kartolino::test
