// The labels found again in the bytes that the program's label printing sends: each one whole,
// with its size, its style and the lines it shows on paper; and everything else refused.
#include "tools/LabelRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/Texts.h"
#include "tools/PrintedLabels.h"

namespace kartolino::tools {
namespace {

using test::customer;
using test::everyLabelStyle;
using test::LabelStyle;
using test::printedLabels;

std::string describe(const LabelStyle& s) {
    return "size " + std::to_string(s.size) + (s.framed ? " framed" : " plain") +
           (s.nlq ? " NLQ" : " draft");
}

// The labels of the bytes, fed in pieces of `piece` bytes; whether the input ended inside one.
struct Found {
    std::vector<RunLabel> labels;
    bool cutOff = false;
};

Found found(const std::string& bytes, std::size_t piece = 1 << 16) {
    Found out;
    LabelRun run([&](const RunLabel& label) { out.labels.push_back(label); });
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        run.feed(std::span<const char>(bytes.data() + at, std::min(piece, bytes.size() - at)));
    out.cutOff = run.finish();
    return out;
}

// A line of a label as it stands on paper, in UTF-8, trailing blanks removed.
std::string lineText(const RunLabel& label, int line) {
    std::string text;
    for (const PlacedChar& p : label.chars)
        if (p.line == line) text += cp437::glyphs[p.c.byte];
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

// The lines a label shows, from the table of label sizes: the lines of a framed label less its
// closing line; a plain label's salutation, name, street, empty line, post code and city.
int shownLines(const LabelStyle& s) {
    constexpr int framedLines[] = {0, 10, 9, 9, 8, 18};
    return s.framed ? framedLines[s.size] - 1 : 5;
}

TEST(LabelRunTest, findsEveryLabelOfEverySizeAndStyleWithTheLinesItShows) {
    for (const LabelStyle& style : everyLabelStyle()) {
        SCOPED_TRACE(describe(style));
        const Found run = found(printedLabels(style, 3));
        ASSERT_EQ(run.labels.size(), 3u);
        EXPECT_FALSE(run.cutOff);
        for (int i = 0; i < 3; ++i) {
            const RunLabel& label = run.labels[static_cast<std::size_t>(i)];
            EXPECT_EQ(label.number, static_cast<std::uint64_t>(i + 1));
            EXPECT_EQ(label.framed, style.framed);
            EXPECT_NE(std::find(label.sizes.begin(), label.sizes.end(), style.size),
                      label.sizes.end());
            ASSERT_EQ(label.lines, shownLines(style));
            const std::string name = "Erika Kunde" + std::to_string(i + 1);
            if (style.framed) {
                const int border =
                    labelSizes[static_cast<std::size_t>(style.size - 1)].borderColumn;
                EXPECT_EQ(label.width, border * 12);
                EXPECT_EQ(lineText(label, 0), "╔" + test::repeat("═", border - 2) + "╗");
                EXPECT_EQ(lineText(label, label.lines - 1),
                          "╚" + test::repeat("═", border - 2) + "╝");
                const int salutation = std::max(labelSizes[style.size - 1].topLines - 1, 0) + 1;
                EXPECT_EQ(lineText(label, salutation).find("║ Herrn/Frau/Firma"), 0u);
                EXPECT_EQ(lineText(label, salutation + 1).find("║ " + name + " "), 0u);
            } else {
                // Four blanks and the condensed salutation; the widest line is post code and
                // city, 2 + 4 + 1 + 9 characters.
                EXPECT_EQ(lineText(label, 0), "    Herrn/Frau/Firma");
                EXPECT_EQ(lineText(label, 1), "  " + name);
                EXPECT_EQ(lineText(label, 3), "");
                EXPECT_EQ(lineText(label, 4), "  7000 Stuttgart");
                EXPECT_EQ(label.width, 16 * 12);
            }
        }
    }
}

TEST(LabelRunTest, namesTheSizesThatPrintAlike) {
    // Plain labels of sizes 2 and 3 have the same feed lines, and size 4 those of no size.
    struct Case {
        LabelStyle style;
        std::vector<int> sizes;
    };
    const Case cases[] = {
        {{2, false, false}, {2, 3}}, {{3, false, true}, {2, 3}}, {{4, false, false}, {4, 0}},
        {{0, false, true}, {4, 0}},  {{1, false, false}, {1}},   {{5, false, true}, {5}},
        {{3, true, false}, {3}},     {{4, true, true}, {4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(describe(c.style));
        const Found run = found(printedLabels(c.style, 1));
        ASSERT_EQ(run.labels.size(), 1u);
        EXPECT_EQ(run.labels[0].sizes, c.sizes);
    }
}

TEST(LabelRunTest, aLongNameOrStreetAddsTheLineOfItsBorder) {
    // Size 2's border stands in column 26: a street of 24 characters ends in column 26.
    const LabelStyle size2{2, true, true};
    const std::string street(24, 'S');
    const Found run = found(
        printedLabels({{size2, customer(1)}, {size2, customer(2, street)}, {size2, customer(3)}}));
    ASSERT_EQ(run.labels.size(), 3u);
    EXPECT_EQ(run.labels[0].lines, 8);
    EXPECT_EQ(run.labels[1].lines, 9);
    EXPECT_EQ(lineText(run.labels[1], 3), "║ " + street);
    EXPECT_EQ(lineText(run.labels[1], 4), std::string(25, ' ') + "║");
    EXPECT_EQ(run.labels[2].lines, 8);
    EXPECT_EQ(run.labels[1].sizes, std::vector<int>{2});
}

TEST(LabelRunTest, piecesOfAnySizeFindTheSameLabels) {
    std::vector<std::pair<LabelStyle, LabelAddress>> mixed;
    int n = 0;
    for (const LabelStyle& style : everyLabelStyle()) mixed.emplace_back(style, customer(++n));
    const std::string bytes = printedLabels(mixed);
    const Found whole = found(bytes);
    ASSERT_EQ(whole.labels.size(), mixed.size());
    for (std::size_t piece : {1, 2, 7, 64}) {
        SCOPED_TRACE(piece);
        const Found pieces = found(bytes, piece);
        ASSERT_EQ(pieces.labels.size(), whole.labels.size());
        for (std::size_t i = 0; i < whole.labels.size(); ++i) {
            EXPECT_EQ(pieces.labels[i].lines, whole.labels[i].lines);
            EXPECT_EQ(pieces.labels[i].sizes, whole.labels[i].sizes);
            EXPECT_EQ(pieces.labels[i].chars.size(), whole.labels[i].chars.size());
        }
    }
}

TEST(LabelRunTest, whatIsNoLabelRunIsRefusedAtItsFirstLine) {
    const std::string twoLabels = printedLabels({2, true, true}, 2);  // 9 lines each
    std::string lineFeedsOnly = twoLabels;
    std::erase(lineFeedsOnly, '\r');
    struct Case {
        const char* what;
        std::string bytes;
        std::uint64_t line;
    };
    const Case cases[] = {
        {"a line of text", "Hallo Welt\r\n", 1},
        {"a list's head after three empty lines",
         "\r\n\r\n\r\n\x1b"
         "E    ADRESSLISTE\r\n",
         4},
        {"text after two labels", twoLabels + "Hallo\r\n", 19},
        {"line feeds without carriage returns", lineFeedsOnly, 1},
        {"a form feed", "\f", 1},
        {"a frame of no label size", "\xc9" + std::string(28, '\xcd') + "\xbb\r\n", 1},
        {"a plain label with four feed lines", "\r\n\r\n\r\n" + printedLabels({2, false, false}, 2),
         13},
        {"a line longer than any label's", std::string(500, 'x'), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            found(c.bytes);
            ADD_FAILURE() << "not refused";
        } catch (const NotALabelRun& e) {
            EXPECT_EQ(e.line, c.line) << e.what();
        }
    }
    std::mt19937 random(2026);
    std::string noise(4096, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    EXPECT_THROW(found(noise), NotALabelRun);
}

TEST(LabelRunTest, aLabelCutOffByTheEndIsLeftOut) {
    for (const LabelStyle& style : {LabelStyle{1, true, true}, LabelStyle{1, false, false}}) {
        SCOPED_TRACE(describe(style));
        const std::string four = printedLabels(style, 4);
        const std::string three = printedLabels(style, 3);
        for (std::size_t cut : {three.size() + 1, three.size() + 30, four.size() - 3}) {
            SCOPED_TRACE(cut);
            const Found run = found(four.substr(0, cut));
            EXPECT_EQ(run.labels.size(), 3u);
            EXPECT_TRUE(run.cutOff);
        }
        EXPECT_FALSE(found(four).cutOff);
        EXPECT_EQ(found(four).labels.size(), 4u);
    }
}

}  // namespace
}  // namespace kartolino::tools
