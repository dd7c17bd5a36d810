// The line editor's insert mode: Ins switches between overwriting and inserting, and every key
// that moves the cursor switches inserting off again.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "platform/Console.h"
#include "platform/Terminal.h"
#include "support/HeadlessRig.h"

namespace kartolino {
namespace {

using test::HeadlessRig;

// Typed characters, or one extended key by its scan code.
using Keystroke = std::variant<std::string, std::uint8_t>;

std::string readLineAfter(const std::vector<Keystroke>& keys) {
    HeadlessRig rig;
    for (const Keystroke& k : keys) {
        if (const auto* text = std::get_if<std::string>(&k))
            rig.terminal.type(*text);
        else
            rig.terminal.press(std::get<std::uint8_t>(k));
    }
    rig.terminal.type("\r");
    rig.console.locate(5, 10);
    return rig.console.readLine();
}

TEST(LineEdit, MovingKeysSwitchInsertingOff) {
    struct Case {
        const char* name;
        std::vector<Keystroke> keys;
        std::string value;
    };
    const Case cases[] = {
        {"Left", {"abc", scan::insert, scan::left, scan::left, "X"}, "aXc"},
        {"Right", {"abc", scan::home, scan::insert, scan::right, "X"}, "aXc"},
        {"Home", {"abc", scan::insert, scan::home, "X"}, "Xbc"},
        {"Ctrl+Left", {"one two", scan::insert, scan::ctrlLeft, "X"}, "one Xwo"},
        {"Ctrl+Right", {"one two", scan::home, scan::insert, scan::ctrlRight, "X"}, "one Xwo"},
        // Without a move Ins inserts, and a second Ins overwrites again.
        {"Ins alone", {"abc", scan::left, scan::insert, "X"}, "abXc"},
        {"Ins twice", {"abc", scan::left, scan::insert, scan::insert, "X"}, "abX"},
        // Inserting on after a move: the move switched it off, Ins on again.
        {"Ins after a move", {"abc", scan::insert, scan::home, scan::insert, "X"}, "Xabc"},
    };
    for (const Case& c : cases) EXPECT_EQ(readLineAfter(c.keys), c.value) << c.name;
}

}  // namespace
}  // namespace kartolino
