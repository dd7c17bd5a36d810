#include "platform/TeletypeFilter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Cp437.h"

namespace kartolino {
namespace {

TEST(TeletypeFilter, KeepsTextAcrossChunksAndDropsSequences) {
    struct Case {
        std::vector<std::string> chunks;
        std::string text;  // UTF-8
    };
    const Case cases[] = {
        {{"ab\r\n", "\b\t\a"}, "ab\r\n\b\t\a"},
        {{"\x01x\x7fy\x0c"}, "xy"},  // other control codes do nothing
        {{"\xc3", "\xbc"}, "ü"},     // a character split between two reads
        {{"\xe2\x95", "\x90."}, "═."},
        {{"\xc3"
          "a"},
         "?a"},  // cut short
        {{"\xff\x80"}, "??"},
        {{"\xf0\x9f\x98\x80"}, "?"},   // not in the code page
        {{"\xc1", "\x81"}, "??"},      // an overlong "A" is no "A"
        {{"\xed\xa0\x80"}, "???"},     // nor a surrogate a character
        {{"\xe2\x95\x1b[1mx"}, "?x"},  // an escape breaks a character off
        {{"\x1b[", "1;3", "1mrot\x1b", "[0m"}, "rot"},
        {{"\x1b]0;Titel\x1b", "\\x"}, "x"},  // string ended by ESC backslash
        {{"\x1b]2;T\ay"}, "y"},
        {{"\x1b(Bz\x1b"
          "7w"},
         "zw"},
        {{"\x1bP1$r\x1b\\q"}, "q"},
    };
    for (const Case& c : cases) {
        std::string all;
        for (const std::string& chunk : c.chunks) all += chunk;
        SCOPED_TRACE(testing::PrintToString(all));
        TeletypeFilter filter;
        std::string out;
        for (const std::string& chunk : c.chunks) out += filter.feed(chunk);
        EXPECT_EQ(out, cp437::fromUtf8(c.text));
    }
}

}  // namespace
}  // namespace kartolino
