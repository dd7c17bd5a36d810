// kartolino-pdf --sheet as a user runs it, on the labels the program prints, read back with
// poppler: the paper and the sheets (pdfinfo), each label's words inside its cell
// (pdftotext -bbox) and the outlines of a test print (pdftoppm). The sheets are the invented
// ones of fixtures/label-templates, measured here from the file's numbers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/TempDirectory.h"
#include "tools/PrintedLabels.h"
#include "tools/ToolRun.h"

namespace kartolino::tools {
namespace {

using test::commandOutput;
using test::customer;
using test::everyLabelStyle;
using test::LabelStyle;
using test::printedLabels;
using test::TempDirectory;
using test::ToolRun;

constexpr double mm = 72 / 25.4;

struct Box {
    double left, top, width, height;  // points
};

// Probe 3474: 3 x 8 of 70 x 37 mm from the top left corner of A4.
Box probe3474Cell(int index) {
    return {(index % 3) * 70 * mm, (index / 3) * 37 * mm, 70 * mm, 37 * mm};
}

struct Word {
    int page;
    double xMin, yMin, xMax, yMax;
    std::string text;
};

bool popplerMissing() {
    return !test::hasCommand("pdftotext") || !test::hasCommand("pdftoppm") ||
           !test::hasCommand("pdfinfo");
}

class LabelSheetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (popplerMissing()) GTEST_SKIP() << "poppler-utils are not installed";
        const auto fixtures =
            std::filesystem::path(__FILE__).parent_path() / "fixtures" / "label-templates";
        ::setenv("KARTOLINO_LABEL_TEMPLATES", fixtures.c_str(), 1);
    }
    void TearDown() override { ::unsetenv("KARTOLINO_LABEL_TEMPLATES"); }

    ToolRun pdf(std::vector<std::string> arguments, const std::string& input,
                const std::string& name = "out.pdf") {
        arguments.insert(arguments.end(), {"-o", name});
        return test::runTool(KARTOLINO_PDF_TOOL, arguments, dir.path, input);
    }

    std::string info(const std::string& key, const std::string& name = "out.pdf") {
        std::istringstream lines(commandOutput("pdfinfo '" + (dir / name).string() + "'"));
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind(key + ":", 0) == 0) {
                std::string value = line.substr(key.size() + 1);
                return value.substr(value.find_first_not_of(' '));
            }
        }
        return "";
    }

    std::vector<Word> words(const std::string& name = "out.pdf") {
        const std::string html = commandOutput("pdftotext -bbox '" + (dir / name).string() + "' -");
        std::vector<Word> out;
        int page = 0;
        std::istringstream lines(html);
        for (std::string line; std::getline(lines, line);) {
            if (line.find("<page ") != std::string::npos) ++page;
            const std::size_t at = line.find("<word ");
            if (at == std::string::npos) continue;
            auto number = [&](const std::string& key) {
                return std::stod(line.substr(line.find(key + "=\"", at) + key.size() + 2));
            };
            const std::size_t textStart = line.find('>', at) + 1;
            out.push_back({page, number("xMin"), number("yMin"), number("xMax"), number("yMax"),
                           line.substr(textStart, line.find("</word>") - textStart)});
        }
        return out;
    }

    TempDirectory dir;
};

bool inside(const Word& w, const Box& b) {
    constexpr double slack = 0.5;
    // pdftotext measures a word from the font's ascent, which reaches 1.9 points above the
    // top of a printer line of 12 points (the ink of capitals stays below it).
    constexpr double ascent = 2;
    return w.xMin >= b.left - slack && w.xMax <= b.left + b.width + slack &&
           w.yMin >= b.top - ascent && w.yMax <= b.top + b.height + slack;
}

std::string described(const Word& w) {
    return "\"" + w.text + "\" on page " + std::to_string(w.page) + " at " +
           std::to_string(w.xMin) + "," + std::to_string(w.yMin) + " to " + std::to_string(w.xMax) +
           "," + std::to_string(w.yMax);
}

// Label n (from 1) of the run, Kunde<n>, stands in cell `start` + n - 1 counted over the sheets,
// and the cell's top word is the label's first line: its top border, or the salutation.
void expectInCells(const std::vector<Word>& all, int labels, int start, int cellsPerSheet,
                   Box (*cellOf)(int), const std::vector<bool>& framed = {}) {
    for (int n = 1; n <= labels; ++n) {
        SCOPED_TRACE("label " + std::to_string(n));
        const int cell = start - 1 + n - 1;
        const int page = cell / cellsPerSheet + 1;
        const Box box = cellOf(cell % cellsPerSheet);
        int seen = 0;
        for (const Word& w : all) {
            if (w.text != "Kunde" + std::to_string(n)) continue;
            ++seen;
            EXPECT_EQ(w.page, page) << described(w);
            EXPECT_TRUE(inside(w, box)) << described(w);
        }
        EXPECT_EQ(seen, 1);
        const Word* top = nullptr;
        for (const Word& w : all)
            if (w.page == page && inside(w, box) && (top == nullptr || w.yMin < top->yMin))
                top = &w;
        ASSERT_NE(top, nullptr);
        const bool isFramed = !framed.empty() && framed[static_cast<std::size_t>(n - 1)];
        if (isFramed) {
            EXPECT_EQ(top->text.rfind("╔", 0), 0u) << described(*top);
        } else if (!framed.empty()) {
            EXPECT_EQ(top->text, "Herrn/Frau/Firma") << described(*top);
        }
    }
}

int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST_F(LabelSheetTest, everyLabelSizeAndStyleGoesIntoItsCellInOrder) {
    std::vector<std::pair<LabelStyle, LabelAddress>> labels;
    std::vector<bool> framed;
    for (const LabelStyle& style : everyLabelStyle()) {
        labels.emplace_back(style, customer(static_cast<int>(labels.size()) + 1));
        framed.push_back(style.framed);
    }
    // A street that pushes the border of size 2 onto a line of its own.
    labels.emplace_back(LabelStyle{2, true, false},
                        customer(static_cast<int>(labels.size()) + 1, std::string(24, 'S')));
    framed.push_back(true);
    ASSERT_LE(labels.size(), 24u);

    const ToolRun run = pdf({"--sheet", "Probe 3474"}, printedLabels(labels));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(info("Pages"), "1");
    EXPECT_EQ(info("Page size"), "595.276 x 841.89 pts (A4)");
    expectInCells(words(), static_cast<int>(labels.size()), 1, 24, probe3474Cell, framed);
    // Sizes 1, 3, 4 and 5 framed are larger than 70 x 37 mm: one warning for all of them.
    EXPECT_EQ(count(run.err, "scaled down"), 1) << run.err;
}

TEST_F(LabelSheetTest, aLabelLargerThanTheCellIsScaledWithOneWarningNamingTheSizesThatFit) {
    const ToolRun large = pdf({"--sheet", "probe3474"}, printedLabels({5, true, true}, 3));
    ASSERT_EQ(large.status, 0) << large.err;
    EXPECT_EQ(count(large.err, "\n"), 1) << large.err;
    EXPECT_NE(large.err.find("label 1 (framed, size 5) is 68.6 x 72 mm, larger than the 70 x 37 "
                             "mm labels of Probe 3474"),
              std::string::npos)
        << large.err;
    EXPECT_NE(large.err.find("label sizes that fit unscaled: framed 2; plain any size, as long "
                             "as no line is longer than 27 characters"),
              std::string::npos)
        << large.err;
    expectInCells(words(), 3, 1, 24, probe3474Cell);

    // A street that pushes the border of size 2 onto a ninth line makes that label too high.
    const LabelStyle size2{2, true, false};
    const ToolRun longer =
        pdf({"--sheet", "Probe 3474"},
            printedLabels({{size2, customer(1)}, {size2, customer(2, std::string(24, 'S'))}}));
    ASSERT_EQ(longer.status, 0) << longer.err;
    EXPECT_NE(longer.err.find("label 2 (framed, size 2, longer by the lines of a long name or "
                              "street) is 66 x 38.1 mm"),
              std::string::npos)
        << longer.err;

    for (const LabelStyle& fits : {LabelStyle{2, true, true}, LabelStyle{1, false, false}}) {
        const ToolRun run = pdf({"--sheet", "Probe 3474"}, printedLabels(fits, 3));
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
    }
}

TEST_F(LabelSheetTest, startsAtTheCellGivenByNumberOrByRowAndColumn) {
    const std::string three = printedLabels({2, true, false}, 3);
    const ToolRun last = pdf({"--sheet", "Probe 3474", "--start", "24"}, three);
    ASSERT_EQ(last.status, 0) << last.err;
    EXPECT_EQ(info("Pages"), "2");
    expectInCells(words(), 3, 24, 24, probe3474Cell);

    const ToolRun byRow = pdf({"--sheet", "Probe 3474", "--start", "8,3"}, three, "row.pdf");
    ASSERT_EQ(byRow.status, 0) << byRow.err;
    expectInCells(words("row.pdf"), 3, 24, 24, probe3474Cell);

    const ToolRun fifth = pdf({"--sheet", "Probe 3474", "--start", "2,2"}, three, "fifth.pdf");
    ASSERT_EQ(fifth.status, 0) << fifth.err;
    expectInCells(words("fifth.pdf"), 3, 5, 24, probe3474Cell);
}

TEST_F(LabelSheetTest, aRunOfOneSheetFillsOneAndOneLabelMoreStartsTheNext) {
    for (int labels : {24, 25}) {
        SCOPED_TRACE(labels);
        const ToolRun run = pdf({"--sheet", "Probe 3474"}, printedLabels({4, false, true}, labels));
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(info("Pages"), labels == 24 ? "1" : "2");
        expectInCells(words(), labels, 1, 24, probe3474Cell);
    }
}

TEST_F(LabelSheetTest, theCellsOfTwoLayoutsAreFilledRowByRow) {
    // Probe Zwei on A5: columns at 0.25 and 3 inches, rows of 1.5 inches every 1.75 from 0.5.
    auto cellOf = [](int index) -> Box {
        return {(index % 2 == 0 ? 0.25 : 3) * 72, (0.5 + 1.75 * (index / 2)) * 72, 2.5 * 72,
                1.5 * 72};
    };
    const ToolRun run = pdf({"--sheet", "Probe Zwei"}, printedLabels({1, false, false}, 9));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(info("Pages"), "2");
    EXPECT_EQ(info("Page size").rfind("419.528 x 595.276 pts", 0), 0u);  // A5
    expectInCells(words(), 9, 1, 8, +cellOf);
}

TEST_F(LabelSheetTest, anEquivalentPartNumberPrintsAsTheSheetItNames) {
    const std::string labels = printedLabels({2, true, true}, 5);
    ASSERT_EQ(pdf({"--sheet", "Probe 3474", "--start", "3"}, labels, "a.pdf").status, 0);
    const std::vector<Word> original = words("a.pdf");
    for (const char* name : {"Probe L3474", "probe x3474"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(pdf({"--sheet", name, "--start", "3"}, labels, "b.pdf").status, 0);
        const std::vector<Word> same = words("b.pdf");
        ASSERT_EQ(same.size(), original.size());
        for (std::size_t i = 0; i < same.size(); ++i) {
            EXPECT_EQ(same[i].text, original[i].text);
            EXPECT_EQ(same[i].xMin, original[i].xMin);
            EXPECT_EQ(same[i].yMin, original[i].yMin);
        }
    }
}

// The rendering of page 1 at 144 dots per inch, in grey, as rows of bytes.
struct Picture {
    int width = 0, height = 0;
    std::string pixels;
    int at(double xPoints, double yPoints) const {
        const int x = static_cast<int>(xPoints * 2), y = static_cast<int>(yPoints * 2);
        if (x < 0 || y < 0 || x >= width || y >= height) return 255;
        return static_cast<unsigned char>(pixels[static_cast<std::size_t>(y * width + x)]);
    }
    // The darkest pixel within a point of the place.
    int darkestNear(double xPoints, double yPoints) const {
        int darkest = 255;
        for (double dx = -1; dx <= 1; dx += 0.5)
            for (double dy = -1; dy <= 1; dy += 0.5)
                darkest = std::min(darkest, at(xPoints + dx, yPoints + dy));
        return darkest;
    }
};

Picture rendered(const std::filesystem::path& pdf) {
    const std::string prefix = (pdf.parent_path() / "page").string();
    const int rendering = std::system(
        ("pdftoppm -gray -r 144 -f 1 -l 1 -singlefile '" + pdf.string() + "' '" + prefix + "'")
            .c_str());
    EXPECT_EQ(rendering, 0) << "pdftoppm";
    const std::string pgm = test::fileText(prefix + ".pgm");
    std::istringstream head(pgm);
    std::string magic;
    int maximum = 0;
    Picture picture;
    head >> magic >> picture.width >> picture.height >> maximum;
    picture.pixels = pgm.substr(static_cast<std::size_t>(head.tellg()) + 1);
    return picture;
}

TEST_F(LabelSheetTest, outlinesStandWhereTheTemplatePutsTheCellsAndTheOffsetMovesEverything) {
    // Probe 7160: 3 x 7 of 180 x 108 points from 21.2, 43.9, every 187.2 and 108 points.
    auto edgesAt = [](const Picture& p, double dx, double dy) {
        for (int column = 0; column < 3; ++column) {
            const double left = 21.2 + 187.2 * column + dx, top = 43.9 + dy;
            SCOPED_TRACE("column " + std::to_string(column + 1));
            EXPECT_LT(p.darkestNear(left, top + 30), 200);        // left edge
            EXPECT_LT(p.darkestNear(left + 180, top + 30), 200);  // right edge
            EXPECT_LT(p.darkestNear(left + 60, top), 200);        // top edge
            EXPECT_LT(p.darkestNear(left + 60, top + 7 * 108), 200);
            EXPECT_EQ(p.at(left + 5, top + 30), 255);  // inside, away from the edges
            EXPECT_EQ(p.at(left - 3, top + 30), 255);  // between the columns
        }
    };
    const ToolRun plain = pdf({"--sheet", "Probe 7160", "--outlines"}, "");
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(info("Pages"), "1");
    edgesAt(rendered(dir / "out.pdf"), 0, 0);
    // The empty test print numbers its cells in the middle of each.
    const std::vector<Word> numbers = words();
    ASSERT_EQ(numbers.size(), 21u);
    for (int i = 0; i < 21; ++i) {
        const Word& w = numbers[static_cast<std::size_t>(i)];
        EXPECT_EQ(w.text, std::to_string(i + 1));
        EXPECT_NEAR((w.xMin + w.xMax) / 2, 21.2 + 187.2 * (i % 3) + 90, 1);
        EXPECT_NEAR((w.yMin + w.yMax) / 2, 43.9 + 108 * (i / 3) + 54, 2);
    }

    const ToolRun moved =
        pdf({"--sheet", "Probe 7160", "--outlines", "--offset", "5,-5"}, "", "moved.pdf");
    ASSERT_EQ(moved.status, 0) << moved.err;
    edgesAt(rendered(dir / "moved.pdf"), 5 * mm, -5 * mm);

    // With labels the outlines stay, unnumbered, and the labels move along.
    const std::string labels = printedLabels({2, false, false}, 2);
    ASSERT_EQ(pdf({"--sheet", "Probe 7160"}, labels, "labels.pdf").status, 0);
    ASSERT_EQ(pdf({"--sheet", "Probe 7160", "--outlines", "--offset", "-2.5,4"}, labels, "test.pdf")
                  .status,
              0);
    edgesAt(rendered(dir / "test.pdf"), -2.5 * mm, 4 * mm);
    const std::vector<Word> still = words("labels.pdf"), shifted = words("test.pdf");
    ASSERT_EQ(still.size(), shifted.size());
    for (std::size_t i = 0; i < still.size(); ++i) {
        EXPECT_EQ(shifted[i].text, still[i].text);
        EXPECT_NEAR(shifted[i].xMin - still[i].xMin, -2.5 * mm, 0.01);
        EXPECT_NEAR(shifted[i].yMin - still[i].yMin, 4 * mm, 0.01);
    }
}

TEST_F(LabelSheetTest, whatIsNoLabelRunIsRefusedAndNothingWritten) {
    std::mt19937 random(7);
    std::string noise(20000, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    struct Case {
        const char* what;
        std::string input;
        const char* message;
    };
    const Case cases[] = {
        {"random bytes", noise, "the input is not a label run: line "},
        {"a list's head",
         "\r\n\r\n\r\n\x1b"
         "E    ADRESSLISTE\r\n",
         "line 4 (byte 6)"},
        {"labels, then text", printedLabels({2, true, true}, 2) + "Hallo\r\n", "line 19"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ToolRun run = pdf({"--sheet", "Probe 3474"}, c.input);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_FALSE(dir.exists("out.pdf"));
        // Without --sheet the same bytes are still printed on continuous paper.
        EXPECT_EQ(test::runTool(KARTOLINO_PDF_TOOL, {"-o", "plain.pdf"}, dir.path, c.input).status,
                  0);
    }
}

TEST_F(LabelSheetTest, aLabelCutOffAtTheEndIsLeftOutWithAWarning) {
    const std::string four = printedLabels({3, true, false}, 4);
    const ToolRun run = pdf({"--sheet", "Probe 3474"}, four.substr(0, four.size() - 20));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("the input ends inside label 4, which is left out"), std::string::npos)
        << run.err;
    expectInCells(words(), 3, 1, 24, probe3474Cell);
    for (const Word& w : words()) EXPECT_NE(w.text, "Kunde4");
}

TEST_F(LabelSheetTest, refusesWhatCannotBePrintedOnASheet) {
    TempDirectory empty;
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"an unknown sheet", {"--sheet", "Probe 3747"}, 1, "the closest: Probe 3474"},
        {"round labels",
         {"--sheet", "Probe Rund"},
         1,
         "round 40 mm labels: addresses go on "
         "rectangular labels only"},
        {"CD labels", {"--sheet", "probe cd"}, 1, "rectangular labels only"},
        {"a cell past the sheet",
         {"--sheet", "Probe 3474", "--start", "25"},
         2,
         "has cells 1 to 24"},
        {"a row past the sheet", {"--sheet", "Probe 3474", "--start", "9,1"}, 2, "has rows 1 to 8"},
        {"a column past the row",
         {"--sheet", "Probe 3474", "--start", "2,4"},
         2,
         "row 2 columns 1 to 3"},
        {"cell 0", {"--sheet", "Probe 3474", "--start", "0"}, 2, "cells 1 to 24"},
        {"not a cell", {"--sheet", "Probe 3474", "--start", "2a"}, 2, "--start takes"},
        {"an offset too far", {"--sheet", "Probe 3474", "--offset", "60,0"}, 2, "--offset"},
        {"an offset of one number", {"--sheet", "Probe 3474", "--offset", "3"}, 2, "--offset"},
        {"a paper besides the sheet", {"--sheet", "Probe 3474", "--paper", "a4"}, 2, "--paper"},
        {"outlines without a sheet", {"--outlines"}, 2, "go with --sheet"},
        {"a start without a sheet", {"--start", "3"}, 2, "go with --sheet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ToolRun run = pdf(c.arguments, printedLabels({2, true, false}, 1));
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_FALSE(dir.exists("out.pdf"));
    }
    ::setenv("KARTOLINO_LABEL_TEMPLATES", empty.path.c_str(), 1);
    const ToolRun missing = pdf({"--sheet", "Zweckform 3474"}, printedLabels({2, true, false}, 1));
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("install the Debian package glabels-data"), std::string::npos)
        << missing.err;
}

TEST_F(LabelSheetTest, listsTheSheetsThatMatchAWord) {
    const ToolRun run = test::runTool(KARTOLINO_PDF_TOOL, {"--list-sheets", "3474"}, dir.path);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "Probe 3474                  70 x 37 mm          3 x 8       A4         Address "
              "labels\n"
              "Probe L3474                 70 x 37 mm          3 x 8       A4         Address "
              "labels (as Probe 3474)\n"
              "Probe X3474                 70 x 37 mm          3 x 8       A4         Address "
              "labels (as Probe 3474)\n");
    EXPECT_EQ(count(test::runTool(KARTOLINO_PDF_TOOL, {"--list-sheets"}, dir.path).out, "\n"), 9);
    const ToolRun none = test::runTool(KARTOLINO_PDF_TOOL, {"--list-sheets", "xyz"}, dir.path);
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("no known sheet matches \"xyz\""), std::string::npos);
}

TEST_F(LabelSheetTest, printsOntoTheSheetsOfDebiansGlabelsData) {
    if (!std::filesystem::exists("/usr/share/libglabels-3.0/templates"))
        GTEST_SKIP() << "glabels-data is not installed";
    ::unsetenv("KARTOLINO_LABEL_TEMPLATES");
    const ToolRun run =
        pdf({"--sheet", "Zweckform 3474", "--start", "5"}, printedLabels({2, true, true}, 4));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(info("Page size"), "595.276 x 841.89 pts (A4)");
    expectInCells(words(), 4, 5, 24, probe3474Cell);
    // Avery L7160 is the part 7160 again: 3 x 7 of 181.4 x 108 points from 21.2, 43.9.
    ASSERT_EQ(pdf({"--sheet", "Avery L7160"}, printedLabels({4, false, false}, 2)).status, 0);
    expectInCells(
        words(), 2, 1, 21, +[](int i) -> Box {
            return {21.2 + 187.2 * (i % 3), 43.9 + 108 * (i / 3), 181.4, 108};
        });
}

}  // namespace
}  // namespace kartolino::tools
