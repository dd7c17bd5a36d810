#include "platform/KeyInput.h"

#include <gtest/gtest.h>

#include <optional>

#include "KeyEventPrinter.h"

namespace kartolino {
namespace {

using Kind = KeyEvent::Kind;
using Millis = KeyInput::Millis;

// The Escape delay counts from the last bytes read, so a sequence that comes in pieces is one
// key as long as each piece follows within it; a character's UTF-8 may be split anyhow.
TEST(KeyInput, TheEscapeDelayCountsFromTheLastRead) {
    KeyInput input(Millis(25));
    input.add("\x1b", Millis(100));
    EXPECT_TRUE(input.waiting());
    EXPECT_EQ(input.escapeDeadline(), Millis(125));
    input.add("[1;", Millis(120));
    EXPECT_EQ(input.take(), std::nullopt);
    EXPECT_EQ(input.escapeDeadline(), Millis(145));
    input.add("5D\xc3", Millis(140));
    EXPECT_FALSE(input.waiting());
    EXPECT_EQ(input.take(), (KeyEvent{Kind::extended, scan::ctrlLeft}));
    EXPECT_EQ(input.take(), std::nullopt);
    input.add("\xbc\x1b", Millis(9000));
    EXPECT_EQ(input.take(), (KeyEvent{Kind::character, 0x81}));  // ü
    EXPECT_EQ(input.escapeDeadline(), Millis(9025));
    input.timeout();
    EXPECT_EQ(input.take(), (KeyEvent{Kind::character, 27}));
    EXPECT_FALSE(input.waiting());
}

}  // namespace
}  // namespace kartolino
