// Label sheets read from gLabels' template files: the small invented ones in
// fixtures/label-templates, and Debian's glabels-data where it is installed.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/TempDirectory.h"
#include "tools/LabelSheets.h"

namespace kartolino::tools {
namespace {

constexpr double mm = pointsPerMillimetre;
constexpr double inch = 72;

std::string fixtureFolder() {
    return (std::filesystem::path(__FILE__).parent_path() / "fixtures" / "label-templates")
        .string();
}

const SheetCatalogue& fixtures() {
    static const SheetCatalogue catalogue({fixtureFolder()});
    return catalogue;
}

const LabelSheet& sheetNamed(const SheetCatalogue& catalogue, const std::string& name) {
    const LabelSheet* sheet = catalogue.find(name);
    if (sheet == nullptr) throw std::runtime_error("no sheet " + name);
    return *sheet;
}

void expectCell(const LabelSheet& sheet, std::size_t index, double left, double top) {
    SCOPED_TRACE("cell " + std::to_string(index + 1) + " of " + sheet.name());
    ASSERT_LT(index, sheet.cells.size());
    EXPECT_NEAR(sheet.cells[index].left, left, 0.01);
    EXPECT_NEAR(sheet.cells[index].top, top, 0.01);
}

TEST(SheetCatalogueTest, findsASheetByBrandAndPartInAnyCaseWithOrWithoutTheBlank) {
    for (const char* name :
         {"Probe 3474", "probe 3474", "PROBE3474", "pRoBe  3474", " probe 3474"}) {
        SCOPED_TRACE(name);
        const LabelSheet* sheet = fixtures().find(name);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->name(), "Probe 3474");
    }
    EXPECT_EQ(fixtures().find("Probe 347"), nullptr);
    EXPECT_EQ(fixtures().find("3474"), nullptr);
}

TEST(SheetCatalogueTest, readsPaperLabelAndGridInTheUnitsOfTheFile) {
    const LabelSheet& a4 = sheetNamed(fixtures(), "Probe 3474");
    EXPECT_NEAR(a4.paperWidth, 210 * mm, 0.01);
    EXPECT_NEAR(a4.paperHeight, 297 * mm, 0.01);
    EXPECT_NEAR(a4.labelWidth, 70 * mm, 0.01);
    EXPECT_NEAR(a4.labelHeight, 37 * mm, 0.01);
    EXPECT_EQ(a4.margin, 0);
    ASSERT_EQ(a4.cells.size(), 24u);
    EXPECT_EQ(a4.rows(), 8u);
    expectCell(a4, 0, 0, 0);
    expectCell(a4, 2, 140 * mm, 0);
    expectCell(a4, 3, 0, 37 * mm);
    expectCell(a4, 23, 140 * mm, 7 * 37 * mm);

    const LabelSheet& points = sheetNamed(fixtures(), "Probe 7160");
    EXPECT_EQ(points.labelWidth, 180);
    EXPECT_EQ(points.cornerRadius, 5);
    EXPECT_EQ(points.margin, 5);
    expectCell(points, 4, 21.2 + 187.2, 43.9 + 108);

    const LabelSheet& own = sheetNamed(fixtures(), "Probe Rolle");
    EXPECT_EQ(own.paper, "Other");
    EXPECT_NEAR(own.paperWidth, 100 * mm, 0.01);
    EXPECT_NEAR(own.paperHeight, 50 * mm, 0.01);
    expectCell(own, 0, 5 * mm, 5 * mm);
}

TEST(SheetCatalogueTest, theCellsOfSeveralLayoutsGoLeftToRightThenTopToBottom) {
    // Two columns, each a layout of its own, the right one written first in the file.
    const LabelSheet& sheet = sheetNamed(fixtures(), "Probe Zwei");
    EXPECT_EQ(sheet.layouts, 2u);
    EXPECT_EQ(sheet.paper, "A5");
    ASSERT_EQ(sheet.cells.size(), 8u);
    EXPECT_EQ(sheet.rows(), 4u);
    for (std::size_t row = 0; row < 4; ++row) {
        EXPECT_EQ(sheet.rowLength(row), 2u);
        expectCell(sheet, 2 * row, 0.25 * inch, (0.5 + 1.75 * static_cast<double>(row)) * inch);
        expectCell(sheet, 2 * row + 1, 3 * inch, (0.5 + 1.75 * static_cast<double>(row)) * inch);
    }
    EXPECT_EQ(gridText(sheet), "2 x 4");
}

TEST(SheetCatalogueTest, anEquivalentPartNumberIsTheSameSheetUnderItsOwnName) {
    const LabelSheet& original = sheetNamed(fixtures(), "Probe 3474");
    struct Case {
        const char* asked;
        const char* name;
        const char* sameAs;
    };
    // L3474 names 3474; X3474 names L3474; J7160 is an alias inside the template of 7160.
    for (const Case& c : {Case{"probe l3474", "Probe L3474", "Probe 3474"},
                          Case{"ProbeX3474", "Probe X3474", "Probe 3474"},
                          Case{"Probe J7160", "Probe J7160", "Probe 7160"}}) {
        SCOPED_TRACE(c.asked);
        const LabelSheet& sheet = sheetNamed(fixtures(), c.asked);
        EXPECT_EQ(sheet.sameAs, c.sameAs);
        EXPECT_EQ(sheet.name(), c.name);
        const LabelSheet& target = sheetNamed(fixtures(), c.sameAs);
        EXPECT_EQ(sheet.cells.size(), target.cells.size());
        EXPECT_EQ(sheet.labelWidth, target.labelWidth);
        EXPECT_EQ(sheet.description, target.description);
    }
    EXPECT_EQ(sheetNamed(fixtures(), "Probe L3474").cells.size(), original.cells.size());
}

TEST(SheetCatalogueTest, roundLabelsKeepTheirShape) {
    EXPECT_EQ(sheetNamed(fixtures(), "Probe Rund").shape, LabelShape::round);
    EXPECT_EQ(labelSizeText(sheetNamed(fixtures(), "Probe Rund")), "round 40 mm");
    EXPECT_EQ(sheetNamed(fixtures(), "Probe CD").shape, LabelShape::cd);
    EXPECT_EQ(labelSizeText(sheetNamed(fixtures(), "Probe 7160")), "63.5 x 38.1 mm");
}

TEST(SheetCatalogueTest, anUnknownNameFindsTheNearestNames) {
    const auto nearest = fixtures().closestNames("Probe 3747", 3);
    ASSERT_EQ(nearest.size(), 3u);
    EXPECT_EQ(nearest[0], "Probe 3474");
    EXPECT_EQ(fixtures().closestNames("prob zwo", 1), std::vector<std::string>{"Probe Zwei"});
}

TEST(SheetCatalogueTest, aWordFindsNamesDescriptionsAndSizes) {
    auto names = [](const std::string& word) {
        std::vector<std::string> out;
        for (const LabelSheet* sheet : fixtures().matching(word)) out.push_back(sheet->name());
        return out;
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(names("3474"), (Names{"Probe 3474", "Probe L3474", "Probe X3474"}));
    EXPECT_EQ(names("MAILING"), (Names{"Probe 7160", "Probe J7160"}));
    EXPECT_EQ(names("63.5 x 38"), (Names{"Probe 7160", "Probe J7160", "Probe Zwei"}));
    EXPECT_EQ(names("").size(), 9u);
    EXPECT_TRUE(names("Zweckform").empty());
}

TEST(SheetCatalogueTest, withoutTemplateFilesItNamesThePackageToInstall) {
    test::TempDirectory empty;
    empty.write("notes.xml", "<Glabels-templates>");  // not even well-formed
    try {
        SheetCatalogue catalogue({empty.path.string(), (empty / "missing").string()});
        ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("install the Debian package glabels-data"),
                  std::string::npos)
            << e.what();
    }
}

TEST(SheetCatalogueTest, theFoldersComeFromTheSettingElseFromThePackages) {
    ::setenv("KARTOLINO_LABEL_TEMPLATES", "/a:/b::/c", 1);
    EXPECT_EQ(templateFolders(), (std::vector<std::string>{"/a", "/b", "/c"}));
    ::unsetenv("KARTOLINO_LABEL_TEMPLATES");
    EXPECT_EQ(templateFolders().front(), "/usr/share/libglabels-3.0/templates");
}

TEST(SheetCatalogueTest, readsTheSheetsOfDebiansGlabelsData) {
    const std::string folder = "/usr/share/libglabels-3.0/templates";
    if (!std::filesystem::exists(folder)) GTEST_SKIP() << "glabels-data is not installed";
    const SheetCatalogue catalogue({folder});
    EXPECT_GT(catalogue.size(), 1000u);
    const LabelSheet& zweckform = sheetNamed(catalogue, "Zweckform 3474");
    EXPECT_EQ(zweckform.cells.size(), 24u);
    EXPECT_EQ(gridText(zweckform), "3 x 8");
    EXPECT_EQ(labelSizeText(zweckform), "70 x 37 mm");
    const LabelSheet& avery = sheetNamed(catalogue, "avery l7160");
    EXPECT_EQ(avery.sameAs, "Avery 7160");
    EXPECT_EQ(gridText(avery), "3 x 7");
    EXPECT_EQ(avery.paper, "A4");
    expectCell(avery, 0, 21.2, 43.9);
}

}  // namespace
}  // namespace kartolino::tools
