// Address records built from the file format, for the tests of the record screens.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/Cp437.h"
#include "support/ContextRig.h"

namespace kartolino::test {

// The bytes of one address record as the file format gives them: eleven fields of these
// widths, each left-justified and blank-filled. Texts are UTF-8, stored as code page 437.
inline constexpr int recordWidths[] = {15, 15, 30, 4, 15, 12, 12, 12, 60, 60, 60};

inline std::string addressRecord(std::initializer_list<std::string_view> utf8Fields) {
    std::string bytes;
    auto field = utf8Fields.begin();
    for (int width : recordWidths) {
        std::string text = field != utf8Fields.end() ? cp437::fromUtf8(*field++) : "";
        text.resize(width, ' ');
        bytes += text;
    }
    return bytes;
}

// The screens that work on address files get the headless context; its terminal keeps the
// screen of every pause (HeadlessTerminal::pauses), so a test can look at a notice that is
// gone again when the screen waits for the next key.
using AddressFileRig = ContextRig;

}  // namespace kartolino::test
