#include "platform/Cp437.h"

#include <gtest/gtest.h>

namespace kartolino {
namespace {

TEST(Cp437, EveryByteRoundTripsThroughUnicode) {
    for (int b = 1; b < 256; ++b) {
        std::string byte(1, static_cast<char>(b));
        std::string utf8 = cp437::toUtf8(byte);
        EXPECT_EQ(cp437::fromUtf8(utf8), byte) << "byte " << b << " glyph " << utf8;
    }
}

TEST(Cp437, ScreenGlyphsOfControlBytesAreNotControlCodes) {
    EXPECT_EQ(cp437::toUtf8("\x01\x07\x0d\x1b\x7f"), "☺•♪←⌂");
    EXPECT_EQ(cp437::toUtf8(std::string(1, '\0')), " ");
}

TEST(Cp437, LiteralsAreConvertedAtCompileTime) {
    constexpr std::string_view text = "Wählen Sie ß ═╔░▓█"_cp;
    static_assert(text.size() == 18);
    EXPECT_EQ(text, "W\x84hlen Sie \xE1 \xCD\xC9\xB0\xB2\xDB");
    EXPECT_EQ(cp437::toUtf8(text), "Wählen Sie ß ═╔░▓█");
}

TEST(Cp437, CharactersTheCodePageLacksAreMarked) {
    EXPECT_FALSE(cp437::byteOf(U'€'));
    EXPECT_EQ(cp437::fromUtf8("a€b"), "a?b");
    EXPECT_EQ(cp437::byteOf(U'ü'), 0x81);
    EXPECT_EQ(cp437::byteOf(U'ß'), 0xE1);
}

}  // namespace
}  // namespace kartolino
