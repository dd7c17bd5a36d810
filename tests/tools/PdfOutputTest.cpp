// kartolino-pdf's PDFs as poppler's tools read them: the text (pdftotext), the page count and
// size (pdfinfo), the embedded fonts (pdffonts) and the rendered pages (pdftoppm).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "output/LabelOutput.h"
#include "support/ChildProcess.h"
#include "support/RealPrinting.h"
#include "support/TempDirectory.h"
#include "support/Texts.h"
#include "tools/PaperLines.h"
#include "tools/SpoolToPdf.h"
#include "tools/ToolRun.h"

namespace kartolino::tools {
namespace {

using test::commandOutput;
using test::numberedAddresses;
using test::PaperLine;
using test::printedLabel;
using test::printedList;
using test::runTool;
using test::TempDirectory;
using test::ToolRun;
using test::TypedAddress;

constexpr int marginColumns = 3;  // the text's left margin, in characters of 10 per inch

bool popplerMissing() {
    return !test::hasCommand("pdftotext") || !test::hasCommand("pdftoppm") ||
           !test::hasCommand("pdfinfo");
}

#define SKIP_WITHOUT_POPPLER() \
    if (popplerMissing()) GTEST_SKIP() << "poppler-utils are not installed"

SpoolSummary makePdf(const TempDirectory& dir, const std::string& spool, const std::string& pdf,
                     PageLengths lengths = {}, Paper paper = Paper::continuous) {
    dir.write("spool.prn", spool);
    int fd = ::open((dir / "spool.prn").c_str(), O_RDONLY);
    std::ofstream out(dir / pdf, std::ios::binary);
    SpoolSummary summary = spoolToPdf(
        fd, lengths, {paper, "test"},
        [&](std::string_view bytes) {
            return static_cast<bool>(out.write(bytes.data(), bytes.size()));
        },
        nullptr);
    ::close(fd);
    return summary;
}

std::string info(const TempDirectory& dir, const std::string& pdf, const std::string& key) {
    std::istringstream lines(commandOutput("pdfinfo '" + (dir / pdf).string() + "'"));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(key + ":", 0) == 0) {
            std::string value = line.substr(key.size() + 1);
            return value.substr(value.find_first_not_of(' '));
        }
    }
    return "";
}

std::vector<std::string> nonEmptyLines(const std::string& text, std::size_t dropColumns = 0) {
    std::vector<std::string> out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::erase(line, '\f');
        line.erase(0, std::min(dropColumns, line.find_first_not_of(' ')));
        line.erase(line.find_last_not_of(' ') + 1);
        if (!line.empty()) out.push_back(line);
    }
    return out;
}

// The text of each page as pdftotext gives it on the grid of 10 characters per inch.
std::vector<std::vector<std::string>> pageTexts(const TempDirectory& dir, const std::string& pdf) {
    std::string text =
        commandOutput("pdftotext -layout -fixed 7.2 '" + (dir / pdf).string() + "' -");
    std::vector<std::vector<std::string>> pages;
    std::size_t start = 0;
    for (std::size_t feed; (feed = text.find('\f', start)) != std::string::npos; start = feed + 1)
        pages.push_back(nonEmptyLines(text.substr(start, feed - start), marginColumns));
    return pages;
}

// Runs of blanks as one: where condensed characters stand among those of 10 per inch, the
// columns of pdftotext's grid are not the paper's.
std::string collapsed(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != ' ' || out.empty() || out.back() != ' ') out += c;
    return out;
}

// The printed lines that are not empty, page by page as the paper takes them.
std::vector<std::vector<PaperLine>> expectedPages(const std::string& spool, PageLengths lengths) {
    std::vector<std::vector<PaperLine>> pages(1);
    int onPage = 0;
    for (const PaperLine& line : test::paperLines(spool)) {
        if (onPage == (pages.size() == 1 ? lengths.firstPage : lengths.otherPages)) {
            pages.emplace_back();
            onPage = 0;
        }
        if (!line.text.empty()) pages.back().push_back(line);
        ++onPage;
    }
    while (!pages.empty() && pages.back().empty()) pages.pop_back();
    return pages;
}

// The PDF's pages hold the printed lines: exactly, or with blanks collapsed where condensed.
void expectPages(const TempDirectory& dir, const std::string& pdf, const std::string& spool,
                 PageLengths lengths) {
    std::vector<std::vector<std::string>> actual = pageTexts(dir, pdf);
    std::vector<std::vector<PaperLine>> expected = expectedPages(spool, lengths);
    ASSERT_EQ(actual.size(), expected.size()) << "pages";
    for (std::size_t p = 0; p < actual.size(); ++p) {
        ASSERT_EQ(actual[p].size(), expected[p].size()) << "lines on page " << p + 1;
        for (std::size_t i = 0; i < actual[p].size(); ++i) {
            const PaperLine& line = expected[p][i];
            EXPECT_EQ(line.condensed ? collapsed(actual[p][i]) : actual[p][i],
                      line.condensed ? collapsed(line.text) : line.text)
                << "page " << p + 1 << ", line " << i + 1;
        }
    }
}

bool renders(const TempDirectory& dir, const std::string& pdf) {
    bool ok = false;
    commandOutput(
        "pdftoppm -r 20 -gray '" + (dir / pdf).string() + "' '" + (dir / "render").string() + "'",
        &ok);
    return ok;
}

struct ListCase {
    int addresses;
    bool continuous;
    PageLengths lengths;
    int pages;
};

TEST(PdfOutput, ListHasTheRightPagesHoldingItsLines) {
    SKIP_WITHOUT_POPPLER();
    const ListCase cases[] = {
        {46, true, {72, 72}, 2},  {91, true, {72, 72}, 3},
        {45, false, {69, 63}, 2},  // the second sheet gets the column heads alone
        {46, false, {69, 63}, 2}, {91, false, {69, 63}, 3},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.addresses) + (c.continuous ? " continuous" : " sheets"));
        TempDirectory dir;
        std::string spool = printedList(numberedAddresses(c.addresses), c.continuous);
        EXPECT_EQ(makePdf(dir, spool, "list.pdf", c.lengths).pages, c.pages);
        EXPECT_EQ(info(dir, "list.pdf", "Pages"), std::to_string(c.pages));
        expectPages(dir, "list.pdf", spool, c.lengths);
        EXPECT_TRUE(renders(dir, "list.pdf"));
    }
}

TEST(PdfOutput, ListLinesStandInTheirColumnsWithBoldHeadAndLongStreets) {
    SKIP_WITHOUT_POPPLER();
    TempDirectory dir;
    std::string spool = printedList(numberedAddresses(12, true), true);
    makePdf(dir, spool, "list.pdf");
    std::vector<std::vector<std::string>> pages = pageTexts(dir, "list.pdf");
    ASSERT_EQ(pages.size(), 1u);
    const std::vector<std::string>& lines = pages[0];
    ASSERT_GE(lines.size(), 9u);
    // Bold and its codes take no room on paper: the head text from position 24, the date at 68.
    using test::blanks;
    EXPECT_EQ(lines[0], blanks(23) + "ADRESSLISTE  * KUNDEN * " + blanks(20) + "23.12.2026");
    EXPECT_EQ(lines[1], " Vorname " + blanks(6) + "Nachname" + blanks(14) + "Straße" + blanks(12) +
                            "PLZ" + blanks(5) + "Ort");
    EXPECT_EQ(lines[2], test::repeat("═", 80));
    EXPECT_EQ(lines[3], "Max1           Müller         Hauptstr. 1              7000    Stuttgart");
    // The fifth street ends past column 55: post code and city on a line of their own.
    EXPECT_EQ(lines[7], "Max5           Müller         Sehr lange Straße mit Nummer 5");
    EXPECT_EQ(lines[8], std::string(55, ' ') + "7000    Stuttgart");
    // Bold is drawn with the bold face, and the fonts are in the file.
    std::string fonts = commandOutput("pdffonts '" + (dir / "list.pdf").string() + "'");
    EXPECT_NE(fonts.find("DejaVuSansMono-Bold"), std::string::npos);
    for (const std::string& line : nonEmptyLines(fonts)) {
        if (line.find("DejaVu") == std::string::npos) continue;
        EXPECT_NE(line.find(" yes yes yes "), std::string::npos) << "not embedded: " << line;
    }
}

const TypedAddress hans{"Hans", "Müller", "Hauptstraße 12", "7000", "Stuttgart"};

TEST(PdfOutput, EveryLabelSizeAndStyleGivesOnePageWithTheAddress) {
    SKIP_WITHOUT_POPPLER();
    for (const LabelSize& size : labelSizes) {
        for (bool framed : {true, false}) {
            for (bool nlq : {false, true}) {
                SCOPED_TRACE(std::string(size.legend) + (framed ? " framed" : " plain") +
                             (nlq ? " NLQ" : ""));
                TempDirectory dir;
                std::string spool =
                    printedLabel(size, framed ? FrameStyle::framed : FrameStyle::plain, nlq, hans);
                EXPECT_EQ(makePdf(dir, spool, "label.pdf").pages, 1);
                expectPages(dir, "label.pdf", spool, {});
                std::string text =
                    commandOutput("pdftotext -layout '" + (dir / "label.pdf").string() + "' -");
                EXPECT_NE(text.find("Herrn/Frau/Firma"), std::string::npos);
                EXPECT_TRUE(renders(dir, "label.pdf"));
            }
        }
    }
}

// A rendered page in grey levels, 0 black to 255 white.
struct Greymap {
    int width = 0, height = 0;
    std::string pixels;

    static Greymap read(const std::filesystem::path& pgm) {
        Greymap g;
        std::ifstream in(pgm, std::ios::binary);
        std::string magic;
        int maxValue = 0;
        in >> magic >> g.width >> g.height >> maxValue;
        in.get();
        g.pixels.resize(static_cast<std::size_t>(g.width * g.height));
        in.read(g.pixels.data(), static_cast<std::streamsize>(g.pixels.size()));
        return g;
    }
    int at(int x, int y) const {
        return static_cast<unsigned char>(pixels[static_cast<std::size_t>(y * width + x)]);
    }
    // Where the first dark pixel lies within 8 pixels before and after the point, across a
    // line; -1 where there is none.
    int edgeNear(int x, int y, bool acrossIsX) const {
        for (int d = -8; d <= 8; ++d)
            if ((acrossIsX ? at(x + d, y) : at(x, y + d)) < 128) return (acrossIsX ? x : y) + d;
        return -1;
    }
};

TEST(PdfOutput, FrameOfALabelIsOneUnbrokenLineAroundIt) {
    SKIP_WITHOUT_POPPLER();
    TempDirectory dir;
    // The largest label: 18 lines, with filler lines above and below the address.
    const LabelSize size = labelSizes[4];
    makePdf(dir, printedLabel(size, FrameStyle::framed, false, hans), "label.pdf");
    bool ok = false;
    commandOutput("pdftoppm -r 300 -gray '" + (dir / "label.pdf").string() + "' '" +
                      (dir / "page").string() + "'",
                  &ok);
    ASSERT_TRUE(ok);
    Greymap page = Greymap::read(dir / "page-1.pgm");
    const double px = 300.0 / 72;  // pixels a point
    // Outer lines of the double frame: 1.2 points out from the middle of the border cells.
    const double textLeft = marginColumns * 7.2;
    const int left = static_cast<int>((textLeft + 3.6 - 1.2) * px);
    const int right = static_cast<int>((textLeft + (size.borderColumn - 1) * 7.2 + 3.6 + 1.2) * px);
    const int top = static_cast<int>((6 - 1.2) * px);
    const int bottomLine = size.topLines + 5 + size.bottomLines - 1;
    const int bottom = static_cast<int>((bottomLine * 12 + 6 + 1.2) * px);
    // Each border is dark all along and straight: away from the corners its edge stays in one
    // pixel column or row (anti-aliasing may move it by one).
    auto expectStraight = [&](int from, int to, int at, bool acrossIsX, const char* border) {
        int lowest = 1 << 30, highest = -1;
        const int corner = static_cast<int>(3 * px);
        for (int along = from + corner; along <= to - corner; ++along) {
            int edge = acrossIsX ? page.edgeNear(at, along, true) : page.edgeNear(along, at, false);
            ASSERT_GE(edge, 0) << border << " border broken at " << along / px << " pt";
            lowest = std::min(lowest, edge);
            highest = std::max(highest, edge);
        }
        EXPECT_LE(highest - lowest, 1) << border << " border is not straight";
    };
    expectStraight(top, bottom, left, true, "left");
    expectStraight(top, bottom, right, true, "right");
    expectStraight(left, right, top, false, "top");
    expectStraight(left, right, bottom, false, "bottom");
    // Inside the frame, between its two lines, is paper.
    EXPECT_GT(page.at(left + static_cast<int>(1.2 * px), (top + bottom) / 2), 200);
}

TEST(PdfOutput, PaperSizes) {
    SKIP_WITHOUT_POPPLER();
    TempDirectory dir;
    std::string spool = printedList(numberedAddresses(3), true);
    const std::pair<Paper, const char*> papers[] = {{Paper::continuous, "612 x 864 pts"},
                                                    {Paper::a4, "595.276 x 841.89 pts (A4)"},
                                                    {Paper::letter, "612 x 792 pts (letter)"}};
    for (auto [paper, size] : papers) {
        makePdf(dir, spool, "list.pdf", {}, paper);
        EXPECT_EQ(info(dir, "list.pdf", "Page size"), size);
    }
    makePdf(dir, spool, "list.pdf", {63, 63});
    EXPECT_EQ(info(dir, "list.pdf", "Page size"), "612 x 756 pts") << "10.5 inches of 63 lines";
}

// Endless overstrikes (a character and CR, 2 million times) make one small page, in the memory
// of one page; a print of more than 10,000 pages, blank ones included, is refused.
TEST(PdfOutput, OverstrikesAndPagesWithoutEndAreBounded) {
    TempDirectory dir;
    std::string strikes;
    for (int i = 0; i < 2'000'000; ++i) strikes += "A\r";
    const int grownMiB = test::memoryGrownMiB([&] { makePdf(dir, strikes, "strikes.pdf"); });
    EXPECT_LT(grownMiB, 64);
    EXPECT_LT(std::filesystem::file_size(dir / "strikes.pdf"), 16'384u);

    const std::string pages = "A" + std::string(PdfPages::mostPages - 1, '\f') + "B";
    EXPECT_EQ(makePdf(dir, pages, "pages.pdf").pages, PdfPages::mostPages);
    try {
        makePdf(dir, pages + "\f" + "C", "pages.pdf");
        ADD_FAILURE() << "a page more is written";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "the print has more than 10000 pages: no PDF written");
    }
    ToolRun feeds = runTool(KARTOLINO_PDF_TOOL, {"-o", "feeds.pdf"}, dir.path,
                            std::string(1'000'000, '\f') + "A");
    EXPECT_EQ(feeds.status, 1);
    EXPECT_EQ(feeds.err, "kartolino-pdf: the print has more than 10000 pages: no PDF written\n");
    EXPECT_FALSE(dir.exists("feeds.pdf"));
}

// The command as a user runs it, on what it may be given.
TEST(PdfTool, BadInputGivesAPdfOrAClearErrorNeverACrash) {
    SKIP_WITHOUT_POPPLER();
    TempDirectory dir;
    const std::string tool = KARTOLINO_PDF_TOOL;

    ToolRun empty = runTool(tool, {"-o", "out.pdf"}, dir.path, "");
    EXPECT_EQ(empty.status, 1);
    EXPECT_NE(empty.err.find("the input is empty"), std::string::npos) << empty.err;
    EXPECT_FALSE(dir.exists("out.pdf"));

    ToolRun nothing = runTool(tool, {"-o", "out.pdf"}, dir.path, std::string("\x1bx\x00\r\n", 5));
    EXPECT_EQ(nothing.status, 1);
    EXPECT_NE(nothing.err.find("nothing printable"), std::string::npos) << nothing.err;

    ToolRun unknown = runTool(tool, {}, dir.path, "Hallo\x1b@ Welt\x1bx");
    EXPECT_EQ(unknown.status, 0);
    EXPECT_EQ(unknown.err, "kartolino-pdf: byte 5: escape sequence ESC @ skipped\n");
    dir.write("unknown.pdf", unknown.out);
    EXPECT_EQ(nonEmptyLines(commandOutput("pdftotext '" + (dir / "unknown.pdf").string() + "' -")),
              std::vector<std::string>{"Hallo Welt"});

    std::mt19937 random(14);
    std::string noise(1 << 20, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    dir.write("noise.prn", noise);
    ToolRun run = runTool(tool, {"noise.prn", "-o", "noise.pdf"}, dir.path);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_LE(std::count(run.err.begin(), run.err.end(), '\n'), 11) << "warnings are few";
    EXPECT_NE(run.err.find("more unknown escape sequences skipped"), std::string::npos);
    EXPECT_NE(info(dir, "noise.pdf", "Pages"), "");
    EXPECT_TRUE(renders(dir, "noise.pdf"));

    ToolRun missing = runTool(tool, {"LPT9.PRN"}, dir.path);
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("LPT9.PRN"), std::string::npos);
    EXPECT_EQ(runTool(tool, {"--lines", "0"}, dir.path).status, 2);
    EXPECT_EQ(runTool(tool, {"--paper", "a3"}, dir.path).status, 2);
}

}  // namespace
}  // namespace kartolino::tools
