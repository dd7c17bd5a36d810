// The rules every byte stream the printer channel sends keeps, read back from the bytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "fuzz/Fuzz.h"

namespace kartolino::fuzz {

inline constexpr int printerWidth = 80;

// The column after `bytes`, counted from `column` as the printer counts (a column for every
// byte from 32 up, back to 0 at CR, one back at a backspace); checks on the way that a line
// never grows past the width, that a byte that fills the line ends it and that every CR has
// its LF.
inline int columnAfter(std::string_view bytes, int column = 0) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b == 13) {
            FUZZ_CHECK(i + 1 < bytes.size() && bytes[i + 1] == 10);
            column = 0;
        } else if (b == 8) {
            column = std::max(column - 1, 0);
        } else if (b >= 32) {
            ++column;
            FUZZ_CHECK(column <= printerWidth);
            if (column == printerWidth) FUZZ_CHECK(bytes.substr(i + 1, 2) == "\r\n");
        }
    }
    return column;
}

}  // namespace kartolino::fuzz
