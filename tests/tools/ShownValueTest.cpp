#include "tools/ShownValue.h"

#include <gtest/gtest.h>

#include <string>

namespace kartolino::tools {
namespace {

TEST(ShownValue, EscapesWhatCouldSteerATerminalAndCutsLongValues) {
    struct Case {
        std::string value;
        std::string shown;
    };
    const Case cases[] = {
        {"Jörg Weiß", "Jörg Weiß"},
        {"a\x1b]0;x\x07", "a\\x1b]0;x\\x07"},  // a terminal's title
        {"\x1b[2J", "\\x1b[2J"},               // clearing the screen
        {std::string("a\0b", 3), "a\\x00b"},   // a NUL that would cut the message
        {"\xc2\x9b"
         "2J",
         "\\xc2\\x9b2J"},                                 // the C1 form of ESC [
        {"\xc1\x81", "\\xc1\\x81"},                       // an overlong "A"
        {"abc\xe2\x80\xaexyz", "abc\\xe2\\x80\\xaexyz"},  // text turned right to left
        {std::string(41, 'x'), std::string(40, 'x') + "…"},
        {std::string(40, 'x'), std::string(40, 'x')},
    };
    for (const Case& c : cases) EXPECT_EQ(shownValue(c.value), c.shown) << c.shown;
}

}  // namespace
}  // namespace kartolino::tools
