// The printer bytes of the address list and of a label, built here from the rules they follow:
// the Epson ESC/P codes, the list's and the labels' layout, and the printer channel's counting
// (a line end is CR LF, a byte that fills column 80 ends the line by itself, a text that ends
// past a column puts what is to stand at that column on a line of its own). Texts are UTF-8
// here; the bytes are code page 437.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Cp437.h"
#include "support/Texts.h"

namespace kartolino::test {

inline const std::string crlf = "\r\n";
// ESC/P: ESC "E" and ESC "F" emphasized print on and off, ESC "x" 1 and 0 near-letter quality
// on and off, SI condensed print on, DC2 off.
inline const std::string boldOnBytes =
    "\x1b"
    "E";
inline const std::string boldOffBytes =
    "\x1b"
    "F";
inline const std::string nlqOnBytes{"\x1bx\x01", 3};
inline const std::string nlqOffBytes{"\x1bx\x00", 3};
inline const std::string siByte = "\x0f";
inline const std::string dc2Byte = "\x12";

inline std::string lineEnds(int n) {
    return repeat(crlf, n);
}

inline std::string cp(std::string_view utf8) {
    return cp437::fromUtf8(utf8);
}

// Blank-filled to the field's width, in code page 437.
inline std::string filled(std::string_view utf8, std::size_t width) {
    std::string text = cp(utf8);
    text.resize(width, ' ');
    return text;
}

// An address as typed (UTF-8, without filling blanks).
struct TypedAddress {
    std::string firstName, lastName, street, postCode, city;
};

// The list. Its head: three line ends; bold on, whose "E" counts a column, so 23 blanks reach
// column 25; "ADRESSLISTE  * ", the title, " * "; bold off, whose "F" counts one too; blanks up
// to column 70, the date; two line ends more.
inline std::string listHead(const std::string& title, const std::string& date) {
    return lineEnds(3) + boldOnBytes + blanks(23) + "ADRESSLISTE  * " + title + " * " +
           boldOffBytes + blanks(26 - static_cast<int>(title.size())) + date + crlf + lineEnds(2);
}

// Each page's column heads; the rule of 80 "═", which ends its line by itself, and its own line
// end; an empty line.
inline const std::string pageHead = " Vorname " + blanks(6) + "Nachname" + blanks(14) +
                                    cp("Straße") + blanks(12) + "PLZ" + blanks(5) + "Ort" + crlf +
                                    repeat(cp("═"), 80) + crlf + crlf + crlf;

// An address line: first and last name 15 wide, the trimmed street, blanks to column 56 (a line
// of its own when the street ends past column 55), post code, blanks to column 64, city 15 wide.
inline std::string listLine(const TypedAddress& a) {
    const int streetLength = static_cast<int>(cp(a.street).size());
    return filled(a.firstName, 15) + filled(a.lastName, 15) + cp(a.street) +
           (streetLength <= 25 ? blanks(25 - streetLength) : crlf + blanks(55)) +
           filled(a.postCode, 4) + blanks(4) + filled(a.city, 15) + crlf;
}

// 45 address lines to a page; after each page but the last a footer: four line ends, blanks to
// column 37, the page number as a number item (sign place, digits, one blank) between "- " and
// " -", and 9 line ends on single sheets, 18 on continuous paper.
inline constexpr int linesPerPage = 45;
inline constexpr int singleSheets = 9, continuousPaper = 18;

inline std::string footer(int page, int lineEndsAfter) {
    return lineEnds(4) + blanks(36) + "- " + " " + std::to_string(page) + " " + " -" + crlf +
           lineEnds(lineEndsAfter);
}

// Labels. The layout of a size: the right border's print column, the lines above the
// salutation and (one less than) below the post code line, and the lines a label has in
// either style.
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

// The lines of printer bytes, without their line ends.
inline std::vector<std::string> linesOf(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find(crlf, start)) != std::string::npos; start = end + 2)
        lines.push_back(bytes.substr(start, end - start));
    if (start < bytes.size()) lines.push_back(bytes.substr(start));
    return lines;
}

}  // namespace kartolino::test
