#include "platform/AddressRecord.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace kartolino {
namespace {

// The filling blanks go eight at a time, then one at a time: the cases around those widths.
TEST(AddressRecord, AFieldLosesOnlyItsFillingBlanks) {
    const struct {
        std::string_view field, text;
    } cases[] = {
        {"", ""},
        {"               ", ""},      // all blanks, 15
        {"        ", ""},             // exactly eight
        {"                ", ""},     // exactly sixteen
        {"Anna", "Anna"},             // no blank
        {"Anna           ", "Anna"},  // 11 blanks: one word, then three
        {"Hauptstraße 12                ", "Hauptstraße 12"},
        {"A       ", "A"},                    // seven after a letter
        {"A        ", "A"},                   // eight after a letter
        {"        A", "        A"},           // leading blanks stay
        {"Am  Hang  3     ", "Am  Hang  3"},  // blanks inside stay
        {" ", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("\"" + std::string(c.field) + "\"");
        EXPECT_EQ(withoutFillingBlanks(c.field), c.text);
    }
}

}  // namespace
}  // namespace kartolino
