#include <gtest/gtest.h>

#include "platform/FrameWriter.h"

namespace kartolino {
namespace {

// Curses colour numbers: 0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white;
// 8 to 15 their bright forms.
TEST(CursesColour, DosColoursKeepTheirLook) {
    struct Case {
        const char* name;
        int dos;
        int curses;
    };
    const Case cases[] = {
        {"black", 0, 0},          {"blue", 1, 4},          {"green", 2, 2},
        {"cyan", 3, 6},           {"red", 4, 1},           {"magenta", 5, 5},
        {"brown", 6, 3},          {"light grey", 7, 7},    {"dark grey", 8, 8},
        {"light blue", 9, 12},    {"light green", 10, 10}, {"light cyan", 11, 14},
        {"light red", 12, 9},     {"pink", 13, 13},        {"yellow", 14, 11},
        {"bright white", 15, 15},
    };
    for (const Case& c : cases) EXPECT_EQ(cursesColour(c.dos), c.curses) << c.name;
}

TEST(CursesColour, BrightForegroundOnSixteenAndOnEightColours) {
    struct Case {
        std::uint8_t attribute;
        bool sixteenColours;
        CursesStyle expected;
    };
    const Case cases[] = {
        {makeAttr(7, 0), true, {7, 0, false, false}},
        {makeAttr(0, 7), false, {0, 7, false, false}},
        {makeAttr(14, 1), true, {11, 4, false, false}},   // yellow on blue
        {makeAttr(14, 1), false, {3, 4, true, false}},    // bold brown on blue
        {makeAttr(15, 15), true, {15, 7, false, false}},  // only 3 background bits count
        {makeAttr(15 + 16, 0), true, {15, 0, false, true}},
        {makeAttr(4 + 16, 0), false, {1, 0, false, true}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cursesStyle(c.attribute, c.sixteenColours), c.expected)
            << "attribute " << int{c.attribute} << (c.sixteenColours ? " on 16" : " on 8");
}

}  // namespace
}  // namespace kartolino
