#include "tools/EscpReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Cp437.h"

namespace kartolino::tools {
namespace {

// The reader's output as text: "2:Ab" is line 2 holding A and b; a character's position is
// shown as "@x" where it is not right after the one before, bold as "*", condensed as "~";
// "|72" ends a page of 72 lines; "!7" is a skipped sequence at byte 7.
struct Recorder : PageSink {
    std::vector<std::string> events;
    void line(int lineOnPage, std::span<const PrintedChar> chars) override {
        std::string text = std::to_string(lineOnPage) + ":";
        int next = 0;
        for (const PrintedChar& c : chars) {
            if (c.x != next) text += "@" + std::to_string(c.x);
            if (c.bold) text += "*";
            if (c.condensed) text += "~";
            text += cp437::glyphs[c.byte];
            next = c.x + c.width();
        }
        events.push_back(text);
    }
    void pageEnd(int lines) override { events.push_back("|" + std::to_string(lines)); }
};

std::vector<std::string> read(const std::string& bytes, PageLengths lengths = {},
                              bool bytewise = false) {
    Recorder recorder;
    EscpReader reader(lengths, recorder, [&](const SkippedSequence& s) {
        recorder.events.push_back("!" + std::to_string(s.offset));
    });
    if (bytewise) {
        for (char c : bytes) reader.feed(std::span<const char>(&c, 1));
    } else {
        reader.feed(bytes);
    }
    reader.finish();
    return recorder.events;
}

struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> events;
};

using namespace std::string_literals;

TEST(EscpReader, LaysOutTheProgramsCodes) {
    const Case cases[] = {
        {"CR LF ends a line, a lone LF returns too", "AB\r\nC\n", {"0:AB", "1:C", "|72"}},
        {"CR returns for overstriking", "AB\rC", {"0:AB@0C", "|72"}},
        {"ESC E and ESC F",
         "a\x1b"
         "Eb\x1b"
         "Fc",
         {"0:a*bc", "|72"}},
        {"SI and DC2: 7 units condensed, 12 normal",
         "\x0f"
         "ab\x12"
         "c",
         {"0:~a~bc", "|72"}},
        {"ESC x takes no column", "\x1bx\x01N\x1bx\x00O"s, {"0:NO", "|72"}},
        {"a line holds 80 characters",
         std::string(81, 'x'),
         {"0:" + std::string(80, 'x'), "1:x", "|72"}},
        {"or 137 condensed",
         "\x0f" + std::string(138, 'x'),
         {"0:" +
              [] {
                  std::string s;
                  for (int i = 0; i < 137; ++i) s += "~x";
                  return s;
              }(),
          "1:~x", "|72"}},
        {"tab stops every 8 characters, backspace", "a\tb\bc", {"0:a@96b@96c", "|72"}},
        {"other control codes and DEL print nothing",
         "a\x07\x7f\x1c"
         "b",
         {"0:ab", "|72"}},
        {"form feed", "a\fb", {"0:a", "|72", "0:b", "|72"}},
    };
    for (const Case& c : cases) EXPECT_EQ(read(c.bytes), c.events) << c.what;
}

// At one place of a line a few characters are struck at most, however many come: the carriage
// moves on all the same, and the next line takes as many again.
// A record may hold the glyphs of the bytes below 32 ("§ 7" is 15 20 37): the printer gets the
// byte as it is, and the bytes that no printer command uses print as their glyphs.
TEST(EscpReader, PrintsTheGlyphsOfTheBytesNoCommandUses) {
    EXPECT_EQ(read("\x15 7\x01\x10\x1f\x07\x11\x13\x14\x18X\r\n"),
              (std::vector<std::string>{"0:§ 7☺►▼X", "|72"}));
}

TEST(EscpReader, KeepsAFewOverstrikesAtOnePlace) {
    EXPECT_EQ(read("A\rB\rC\rD\rE\rF\rGx\by\nH\rI"),
              (std::vector<std::string>{"0:A@0B@0C@0Dx@12y", "1:H@0I", "|72"}));
    EXPECT_EQ(read("\x0f"
                   "a\ra\ra\ra\ra\x12\rb\x0f"
                   "c"),
              (std::vector<std::string>{"0:~a@0~a@0~a@0~a@12~c", "|72"}))
        << "one place whatever the pitch";
    std::string strikes;
    for (int i = 0; i < 100'000; ++i) strikes += "A\r";
    EXPECT_EQ(read(strikes), (std::vector<std::string>{"0:A@0A@0A@0A", "|72"}));
}

TEST(EscpReader, CountsLinesIntoPagesOfTheFirstAndTheOtherLength) {
    EXPECT_EQ(
        read("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n", {2, 3}),
        (std::vector<std::string>{"0:1", "1:2", "|2", "0:3", "1:4", "2:5", "|3", "0:6", "|3"}));
    // Line ends after the last printed line make no further page; empty pages in between do.
    EXPECT_EQ(read("a\r\n\r\n\r\n\r\nb\r\n\r\n", {2, 2}),
              (std::vector<std::string>{"0:a", "|2", "|2", "0:b", "|2"}));
}

TEST(EscpReader, SkipsOtherSequencesWithTheirParametersAndNamesWhereTheyBegan) {
    const std::string bytes =
        "\x1b@a"  // reset: no parameter
        "\x1b!\x05"
        "b"                     // master select: one
        "\x1b*\x00\x02\x00XYc"  // graphics: mode, count 2, two columns
        "\x1b(U\x01\x00\x0a"
        "d"  // extended: a line feed as data is no line feed
        "\x1b"
        "Bxyz\x00"
        "e"s;  // tab stops up to a zero byte
    const std::vector<std::string> expected = {"!0", "!3", "!7", "!15", "!22", "0:abcde", "|72"};
    EXPECT_EQ(read(bytes), expected);
    EXPECT_EQ(read(bytes, {}, true), expected) << "fed byte by byte";
    // 24-dot graphics take three bytes a column.
    EXPECT_EQ(read("\x1b*\x27\x01\x00XYZa"s), (std::vector<std::string>{"!0", "0:a", "|72"}));
}

TEST(EscpReader, DropsASequenceThatTheEndCutsOff) {
    EXPECT_EQ(read("ab\x1b"), (std::vector<std::string>{"0:ab", "|72"}));
    EXPECT_EQ(read("ab\x1bx"), (std::vector<std::string>{"0:ab", "|72"}));
    EXPECT_EQ(read("ab\x1bK\x09\x00XY"s), (std::vector<std::string>{"!2", "0:ab", "|72"}));
    EXPECT_EQ(read(""), std::vector<std::string>{});
}

}  // namespace
}  // namespace kartolino::tools
