#include "platform/Cp437.h"

#include <gtest/gtest.h>

#include <vector>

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

// Each byte sequence and the code points it decodes to, read at once and a byte at a time. A
// malformed sequence gives one U+FFFD for its maximal subpart.
TEST(Cp437, DecodesWellFormedUtf8AndReplacesEverythingElse) {
    constexpr char32_t bad = 0xFFFD;
    struct Case {
        std::string_view bytes;
        std::vector<char32_t> codes;
        bool wellFormed;
    };
    const Case cases[] = {
        {"A", {U'A'}, true},
        {"\xC3\xBC", {U'ü'}, true},
        {"\xC2\x80", {0x80}, true},       // the first of two bytes
        {"\xDF\xBF", {0x7FF}, true},      // the last of two bytes
        {"\xE0\xA0\x80", {0x800}, true},  // the first of three bytes
        {"\xE2\x95\x90", {U'═'}, true},
        {"\xED\x9F\xBF", {0xD7FF}, true},       // just below the surrogates
        {"\xEE\x80\x80", {0xE000}, true},       // just above them
        {"\xEF\xBF\xBD", {bad}, true},          // U+FFFD itself
        {"\xF0\x90\x80\x80", {0x10000}, true},  // the first of four bytes
        {"\xF0\x9F\x98\x80", {0x1F600}, true},
        {"\xF4\x8F\xBF\xBF", {0x10FFFF}, true},             // the last code point
        {"\xC0\x80", {bad, bad}, false},                    // overlong NUL
        {"\xC1\x81", {bad, bad}, false},                    // overlong "A"
        {"\xE0\x80\x80", {bad, bad, bad}, false},           // overlong NUL in three
        {"\xE0\x9F\xBF", {bad, bad, bad}, false},           // overlong U+07FF
        {"\xF0\x80\x80\x80", {bad, bad, bad, bad}, false},  // overlong in four
        {"\xF0\x8F\xBF\xBF", {bad, bad, bad, bad}, false},  // overlong U+FFFF
        {"\xED\xA0\x80", {bad, bad, bad}, false},           // the first surrogate
        {"\xED\xBF\xBF", {bad, bad, bad}, false},           // the last
        {"\xF4\x90\x80\x80", {bad, bad, bad, bad}, false},  // U+110000
        {"\xF5\x80\x80\x80", {bad, bad, bad, bad}, false},  // no lead byte
        {"\xFF", {bad}, false},
        {"\x80", {bad}, false},  // a stray continuation
        {"a\xBF"
         "b",
         {U'a', bad, U'b'},
         false},
        {"\xC3", {bad}, false},          // cut short by the end
        {"\xF0\x9F\x98", {bad}, false},  // three of four: one subpart
        {"\xE2\x95"
         "A",
         {bad, U'A'},
         false},                                   // broken off: the "A" stays
        {"\xF0\x9F\xC3\xBC", {bad, U'ü'}, false},  // broken off by a new character
        {"\xE2\x1B", {bad, 0x1B}, false},          // by an escape
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        std::vector<char32_t> atOnce;
        for (std::size_t pos = 0; pos < c.bytes.size();)
            atOnce.push_back(cp437::decodeUtf8(c.bytes, pos));
        EXPECT_EQ(atOnce, c.codes);
        cp437::Utf8Decoder decoder;
        std::vector<char32_t> byByte;
        for (char byte : c.bytes)
            decoder.add(static_cast<unsigned char>(byte),
                        [&](char32_t code) { byByte.push_back(code); });
        if (decoder.pending()) byByte.push_back(bad);  // the end cuts it short
        EXPECT_EQ(byByte, c.codes);
        EXPECT_EQ(cp437::isWellFormedUtf8(c.bytes), c.wellFormed);
    }
    static_assert(cp437::isWellFormedUtf8("Wählen Sie ß ═"));
    static_assert(!cp437::isWellFormedUtf8("\xC1\x81"));
}

}  // namespace
}  // namespace kartolino
