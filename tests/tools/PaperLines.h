// What a printer puts on paper from printer bytes of the list's and the labels' codes, line by
// line: for the PDF tool's tests and benchmark, what its pages must show.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Cp437.h"

namespace kartolino::test {

struct PaperLine {
    std::string text;        // UTF-8, trailing blanks removed
    bool condensed = false;  // some of it is condensed, so its columns are not those of text
};

// The lines, the control codes and the escape sequences of bold and print quality taken out.
inline std::vector<PaperLine> paperLines(std::string_view spool) {
    std::vector<PaperLine> lines(1);
    for (std::size_t i = 0; i < spool.size(); ++i) {
        auto b = static_cast<unsigned char>(spool[i]);
        if (b == 0x1b) {
            i += spool[i + 1] == 'x' ? 2 : 1;
        } else if (b == '\n') {
            lines.emplace_back();
        } else if (b == 0x0f) {
            lines.back().condensed = true;
        } else if (b >= 32) {
            lines.back().text += cp437::glyphs[b];
        }
    }
    for (PaperLine& line : lines) line.text.erase(line.text.find_last_not_of(' ') + 1);
    return lines;
}

}  // namespace kartolino::test
