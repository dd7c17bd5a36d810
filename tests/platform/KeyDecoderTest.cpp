#include "platform/KeyDecoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "KeyEventPrinter.h"
#include "platform/Cp437.h"

namespace kartolino {
namespace {

using Kind = KeyEvent::Kind;
using Events = std::vector<KeyEvent>;

// Stands in the input where no more characters came within the Escape delay.
constexpr char32_t delay = 0x10FFFF;

KeyEvent ch(int code) {
    return {Kind::character, static_cast<std::uint8_t>(code)};
}
KeyEvent ext(std::uint8_t scanCode) {
    return {Kind::extended, scanCode};
}
KeyEvent glyph(int code) {
    return {Kind::glyph, static_cast<std::uint8_t>(code)};
}
const KeyEvent breakKey{Kind::breakKey, 0};
const KeyEvent unmappable{Kind::unmappable, 0};
const KeyEvent other{Kind::extended, scan::otherKey};

Events decode(std::u32string_view input) {
    KeyDecoder decoder;
    Events events;
    for (char32_t c : input) {
        if (c == delay)
            decoder.timeout();
        else
            decoder.add(c);
        while (auto event = decoder.take()) events.push_back(*event);
    }
    return events;
}

// The input as it would be typed in a C string, for the failure message.
std::string shown(std::u32string_view input) {
    std::string text;
    for (char32_t c : input) {
        char buffer[16];
        if (c == delay)
            text += "<delay>";
        else if (c == 0x1B)
            text += "\\e";
        else if (c < 0x20 || c == 0x7F || c > 0x7E) {
            std::snprintf(buffer, sizeof buffer, "\\x%X", static_cast<unsigned>(c));
            text += buffer;
        } else
            text += static_cast<char>(c);
    }
    return text;
}

struct Case {
    std::u32string input;
    Events expected;
};

void expectDecoded(const std::vector<Case>& cases) {
    for (const Case& c : cases)
        EXPECT_EQ(decode(c.input), c.expected) << "input: " << shown(c.input);
}

TEST(KeyDecoder, TypedCharactersBecomeCodePage437Bytes) {
    expectDecoded({
        {U"aZ 1~", {ch('a'), ch('Z'), ch(' '), ch('1'), ch('~')}},
        {U"äöüÄÖÜß", {ch(0x84), ch(0x94), ch(0x81), ch(0x8E), ch(0x99), ch(0x9A), ch(0xE1)}},
        {U"é½░", {ch(0x82), ch(0xAB), ch(0xB0)}},
        {U"€a", {unmappable, ch('a')}},
        // Glyphs that code page 437 keeps among its control bytes are no control keys.
        {U"♪◘○⌂", {glyph(0x0D), glyph(0x08), glyph(0x09), glyph(0x7F)}},
    });
}

// The section sign of a German keyboard and the other glyphs at the bytes 1 to 31 come as
// their UTF-8; the control keys with those bytes come as the bytes themselves.
TEST(KeyDecoder, GlyphsAtTheControlBytesAreToldFromTheControlKeys) {
    std::vector<Case> cases;
    for (int byte = 0x01; byte < 0x20; ++byte) {
        SCOPED_TRACE(byte);
        ASSERT_EQ(cp437::fromCodePoint(cp437::codePointOf(byte)), byte);
        cases.push_back({std::u32string(1, cp437::codePointOf(byte)), {glyph(byte)}});
    }
    expectDecoded(cases);
    expectDecoded({
        {U"§ 7", {glyph(0x15), ch(' '), ch('7')}},
        {U"¶\x14§\x15", {glyph(0x14), ch(0x14), glyph(0x15), ch(0x15)}},
        {U"♪\r◘\x7F○\t←\x1B" + std::u32string(1, delay) + U"→\x1A",
         {glyph(0x0D), ch(13), glyph(0x08), ch(8), glyph(0x09), ch(9), glyph(0x1B), ch(27),
          glyph(0x1A), ch(0x1A)}},
        {U"\x1B§", {other}},  // Alt+§ has no DOS key
    });
}

TEST(KeyDecoder, ControlKeysBecomeTheirDosCodes) {
    expectDecoded({
        {U"\r", {ch(13)}},
        {U"\n", {ch(13)}},
        {U"\x7F", {ch(8)}},
        {U"\b", {ch(8)}},
        {U"\t", {ch(9)}},
        {U"\x03", {breakKey}},
        {U"\x01\x1A", {ch(1), ch(0x1A)}},
        {std::u32string(1, U'\0') + U"a", {ch('a')}},  // Ctrl+Space has no character
    });
}

TEST(KeyDecoder, LoneEscapeWaitsForTheDelay) {
    expectDecoded({
        {U"\x1B", {}},
        {U"\x1B" + std::u32string(1, delay), {ch(27)}},
        {U"\x1B\x1B" + std::u32string(1, delay), {ch(27), ch(27)}},
        // Escape, and Enter or Backspace close behind it: both keys count.
        {U"\x1B\r\x1B\x7F", {ch(27), ch(13), ch(27), ch(8)}},
        // Escape, a pause, then "[A": three keys, never the Up key.
        {U"\x1B" + std::u32string(1, delay) + U"[A", {ch(27), ch('['), ch('A')}},
        {U"\x1B[" + std::u32string(1, delay) + U"A", {ch('A')}},
    });
    KeyDecoder decoder;
    decoder.add(U'\x1B');
    EXPECT_TRUE(decoder.waiting());
    decoder.add(U'[');
    EXPECT_TRUE(decoder.waiting());
    decoder.add(U'A');
    EXPECT_FALSE(decoder.waiting());
}

TEST(KeyDecoder, CursorAndEditingKeysInXtermAndConsoleForms) {
    expectDecoded({
        {U"\x1B[A\x1B[B\x1B[C\x1B[D",
         {ext(scan::up), ext(scan::down), ext(scan::right), ext(scan::left)}},
        {U"\x1BOA\x1BOB\x1BOC\x1BOD",
         {ext(scan::up), ext(scan::down), ext(scan::right), ext(scan::left)}},
        {U"\x1B[H\x1B[F\x1BOH\x1BOF",
         {ext(scan::home), ext(scan::end), ext(scan::home), ext(scan::end)}},
        {U"\x1B[1~\x1B[4~\x1B[7~\x1B[8~",
         {ext(scan::home), ext(scan::end), ext(scan::home), ext(scan::end)}},
        {U"\x1B[2~\x1B[3~\x1B[5~\x1B[6~",
         {ext(scan::insert), ext(scan::del), ext(scan::pageUp), ext(scan::pageDown)}},
        // Shift leaves a cursor key as it is.
        {U"\x1B[1;2A\x1B[5;2~", {ext(scan::up), ext(scan::pageUp)}},
    });
}

TEST(KeyDecoder, CtrlCombinationsThatDosKnows) {
    expectDecoded({
        {U"\x1B[1;5D\x1B[1;5C\x1B[1;5F",
         {ext(scan::ctrlLeft), ext(scan::ctrlRight), ext(scan::ctrlEnd)}},
        {U"\x1B[4;5~\x1B[8;5~", {ext(scan::ctrlEnd), ext(scan::ctrlEnd)}},
        {U"\x1BO5D\x1BO1;5C", {ext(scan::ctrlLeft), ext(scan::ctrlRight)}},
        // Combinations without a DOS key are one other key each.
        {U"\x1B[1;5A\x1B[1;3D\x1B[3;5~\x1B[1;5Px", {other, other, other, other, ch('x')}},
    });
}

TEST(KeyDecoder, FunctionKeysF1ToF10) {
    Events f1ToF10;
    for (int n = 0; n < 10; ++n) f1ToF10.push_back(ext(static_cast<std::uint8_t>(scan::f1 + n)));
    Events f1ToF5(f1ToF10.begin(), f1ToF10.begin() + 5);
    Events f1ToF4(f1ToF10.begin(), f1ToF10.begin() + 4);
    expectDecoded({
        {U"\x1BOP\x1BOQ\x1BOR\x1BOS\x1B[15~\x1B[17~\x1B[18~\x1B[19~\x1B[20~\x1B[21~", f1ToF10},
        {U"\x1B[11~\x1B[12~\x1B[13~\x1B[14~\x1B[15~", f1ToF5},
        {U"\x1B[[A\x1B[[B\x1B[[C\x1B[[D\x1B[[E", f1ToF5},
        {U"\x1B[P\x1B[Q\x1B[R\x1B[S", f1ToF4},
        // F11, F12, Shift+F1, Ctrl+F5
        {U"\x1B[23~\x1B[24~\x1B[1;2P\x1B[15;5~x", {other, other, other, other, ch('x')}},
    });
}

TEST(KeyDecoder, AltLetterGivesTheDosScanCode) {
    expectDecoded({
        {U"\x1Bq\x1BP\x1B"
         U"a\x1BL\x1Bz\x1BM",
         {ext(16), ext(25), ext(30), ext(38), ext(44), ext(50)}},
        {U"\x1BO" + std::u32string(1, delay), {ext(scan::altLetter('o'))}},
        // Alt with a digit, a sign or an umlaut has no DOS key of its own.
        {U"\x1B"
         U"1\x1Bä\x1B x",
         {other, other, other, ch('x')}},
    });
}

// A finished sequence that no table knows is one key of its own, so that "any key" screens
// take it; only what never finished is dropped.
TEST(KeyDecoder, UnknownSequencesAreOneKeyUnfinishedOnesAreDropped) {
    std::u32string overlong = U"\x1B[" + std::u32string(40, U'1') + U"Ax";
    expectDecoded({
        {U"\x1B[Z\x1B[200~x", {other, other, ch('x')}},  // Shift+Tab; bracketed paste start
        {U"\x1B[?1;2cx", {other, ch('x')}},              // a device attribute report
        {U"\x1B[<0;12;5Mx", {other, ch('x')}},           // a mouse report
        {U"\x1B[ Ax", {other, ch('x')}},                 // an intermediate byte
        {U"\x1BOxy\x1B[[Fy", {other, ch('y'), other, ch('y')}},
        {overlong, {other, ch('x')}},
        {U"\x1B[" + std::u32string(16, U'9') + U"~\x1B[99999999;5Ax", {other, other, ch('x')}},
        // A control code cuts a sequence short and counts on its own.
        {U"\x1B[1;\r\x1B[1\x1B[A", {ch(13), ext(scan::up)}},
        {U"\x1B[[\r\x1BO1\x7F", {ch(13), ch(8)}},
        {U"\x1B[1;" + std::u32string(1, delay) + U"x", {ch('x')}},
        {U"\x1B[1ä\x1BO" + std::u32string(1, delay), {ext(scan::altLetter('O'))}},
    });
}

// What a command on the shell's pseudo-terminal gets for a key is read back as that key: the
// program's own keys, every character and every extended key that sends anything.
TEST(BytesForKey, DecodeBackToTheirKey) {
    Events keys{breakKey};
    // No key gives a zero character; 0x03, LF and DEL arrive as Ctrl+C, Enter and Backspace.
    for (int code = 1; code < 256; ++code)
        if (code != 0x03 && code != '\n' && code != 0x7F) keys.push_back(ch(code));
    for (int code = 0x01; code < 0x20; ++code) keys.push_back(glyph(code));
    keys.push_back(glyph(0x7F));
    std::vector<int> sending;  // the extended keys that send something
    for (int code = 0; code < 256; ++code) {
        if (bytesForKey(ext(static_cast<std::uint8_t>(code))).empty()) continue;
        sending.push_back(code);
        keys.push_back(ext(static_cast<std::uint8_t>(code)));
    }
    const std::vector<int> dosKeys = {
        scan::f1,     scan::f1 + 1, scan::f1 + 2,   scan::f1 + 3,    scan::f1 + 4, scan::f1 + 5,
        scan::f1 + 6, scan::f1 + 7, scan::f1 + 8,   scan::f10,       scan::home,   scan::up,
        scan::pageUp, scan::left,   scan::right,    scan::end,       scan::down,   scan::pageDown,
        scan::insert, scan::del,    scan::ctrlLeft, scan::ctrlRight, scan::ctrlEnd};
    EXPECT_EQ(sending, dosKeys);

    for (const KeyEvent& key : keys) {
        std::u32string input;
        cp437::Utf8Decoder utf8;
        for (char byte : bytesForKey(key))
            utf8.add(static_cast<unsigned char>(byte), [&](char32_t c) { input += c; });
        input += delay;
        SCOPED_TRACE(shown(input));
        EXPECT_EQ(decode(input), Events{key});
    }
}

TEST(AltLetter, FollowsTheRowsOfTheKeyboard) {
    struct Row {
        std::string_view letters;
        int firstCode;
    };
    for (Row row : {Row{"QWERTYUIOP", 16}, Row{"ASDFGHJKL", 30}, Row{"ZXCVBNM", 44}}) {
        for (std::size_t i = 0; i < row.letters.size(); ++i) {
            char upper = row.letters[i];
            char lower = static_cast<char>(upper - 'A' + 'a');
            EXPECT_EQ(scan::altLetter(upper), row.firstCode + static_cast<int>(i)) << upper;
            EXPECT_EQ(scan::altLetter(lower), row.firstCode + static_cast<int>(i)) << lower;
        }
    }
    for (char c : std::string_view("0@[`{ \x84")) EXPECT_EQ(scan::altLetter(c), 0) << int{c};
}

}  // namespace
}  // namespace kartolino
