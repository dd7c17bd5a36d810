#include "records/RecordBrowser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "AddressFileRig.h"
#include "records/AddressFile.h"
#include "support/Texts.h"

namespace kartolino {
namespace {

using test::AddressFileRig;
using test::addressRecord;
using test::blanks;

// A browsing screen of the test's own, to show what the table decides: the record area is one
// line with the first name, the own key is X, and every blanking is counted.
int blankings = 0;

void drawArea(Console& console) {
    console.locate(10, 1);
    console.print("Bereich");
}
void showFirstName(Console& console, const AddressFile& file) {
    console.locate(12, 1);
    console.print(file.field(Field::firstName));
}
void countBlanking(Console&) {
    ++blankings;
}

constexpr RecordBrowser testBrowser{
    .secondTitle = "Zweiter Titel",
    .record = {.draw = drawArea, .show = showFirstName, .blank = countBlanking},
    .bar = {.row = 19, .labelColumn = 3, .numberColumn = 17, .numberColours = normalText},
    .ownKey = {'X', "Extra"},
    .legend = {.gap = " ", .wordColours = highlightedText},
    .endNote = {.column = 40, .colours = highlightedText},
};

struct BrowserRig : AddressFileRig {
    AddressFile file;
    std::vector<std::int64_t> ownKeyOn;  // the records the own key was pressed on
    AfterOwnKey after = AfterOwnKey::nextRecord;

    BrowserRig() {
        writeFile("KUNDEN.ETT",
                  addressRecord({"Anna"}) + addressRecord({"Berta"}) + addressRecord({"Carla"}));
        file = AddressFile::open(files, "KUNDEN.ETT");
        blankings = 0;
    }
    bool browse(const std::string& keys) {
        terminal.type(keys);
        return run([&] {
            browseRecords(context, file, testBrowser, [&](std::int64_t shown) {
                ownKeyOn.push_back(shown);
                return after;
            });
        });
    }
    std::string shownName() const { return text(12, 1, 5); }
};

TEST(RecordBrowser, BarLegendAndNumberStandWhereTheTableSays) {
    BrowserRig rig;
    EXPECT_FALSE(rig.browse(""));
    EXPECT_EQ(rig.text(10, 1, 7), "Bereich");
    EXPECT_EQ(rig.shownName(), "Anna ");
    EXPECT_EQ(rig.text(19, 1, 20), blanks(2) + "Adress - Nr.:" + blanks(1) + " 1 " + blanks(1));
    EXPECT_EQ(rig.coloursOf(19, 2, 16), "0/7");
    EXPECT_EQ(rig.coloursOf(19, 17, 19), "7/0");  // the number in its own colours
    EXPECT_EQ(rig.coloursOf(19, 20, 79), "0/7");
    // Each key's mark in 7 on 0, then the gap and the word in the table's colours.
    EXPECT_EQ(rig.row(23), blanks(4) + "< Taste > Weiter" + blanks(11) + "<   X   > Extra" +
                               blanks(13) + "<   S   > Suchen " + blanks(4));
    EXPECT_EQ(rig.row(24),
              blanks(4) + "< PgUp  > Zurück" + blanks(39) + "<  ESC  > Beenden " + blanks(3));
    struct Key {
        int row, column, wordEnd;
    };
    for (const Key& k :
         {Key{23, 5, 16}, Key{24, 5, 16}, Key{23, 32, 15}, Key{24, 60, 18}, Key{23, 60, 17}}) {
        SCOPED_TRACE(std::to_string(k.row) + "," + std::to_string(k.column));
        EXPECT_EQ(rig.coloursOf(k.row, k.column, k.column + 8), "7/0");
        EXPECT_EQ(rig.coloursOf(k.row, k.column + 9, k.column + k.wordEnd - 1), "15/0");
    }
    EXPECT_EQ(rig.cursorRow(), 23);
    EXPECT_EQ(rig.cursorColumn(), 50);
}

TEST(RecordBrowser, OwnKeyEitherStepsOnOrBringsTheScreenBackAroundTheSameRecord) {
    struct Case {
        std::string keys;
        AfterOwnKey after;
        std::vector<std::int64_t> ownKeyOn;
        std::string shown;
        int blankings;  // one for every key that steps
        bool secondTitle;
    };
    const std::vector<Case> cases = {
        {"Xk", AfterOwnKey::nextRecord, {1}, "Carla", 2, false},
        {"kx", AfterOwnKey::nextRecord, {2}, "Carla", 2, false},
        {"kX", AfterOwnKey::sameRecordAgain, {2}, "Berta", 1, true},
        {"Xxk", AfterOwnKey::sameRecordAgain, {1, 1}, "Berta", 1, true},
        {"sX", AfterOwnKey::nextRecord, {1}, "Berta", 1, true},  // an empty search
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        BrowserRig rig;
        rig.after = c.after;
        std::string keys;
        for (char key : c.keys) keys += key == 's' ? std::string("s\r") : std::string(1, key);
        EXPECT_FALSE(rig.browse(keys));
        EXPECT_EQ(rig.ownKeyOn, c.ownKeyOn);
        EXPECT_EQ(rig.shownName(), c.shown);
        EXPECT_EQ(blankings, c.blankings);
        EXPECT_EQ(rig.text(3, 7, 19) == "Zweiter Titel", c.secondTitle);
        EXPECT_EQ(rig.text(10, 1, 7), "Bereich");
    }
}

TEST(RecordBrowser, EndNoteInItsColoursThenEscapeClosesTheFile) {
    BrowserRig rig;
    EXPECT_TRUE(rig.browse("kkk\x1b"));
    ASSERT_EQ(rig.terminal.pauses.size(), 1u);
    const Pause& note = rig.terminal.pauses[0];
    EXPECT_EQ(note.text(19, 40, 54), " Letze Adresse ");
    EXPECT_EQ(note.screen.cellAt(19, 40).attr, makeAttr(15, 0));
    EXPECT_FALSE(rig.file.isOpen());
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(rig.row(r), blanks(80)) << r;
}

}  // namespace
}  // namespace kartolino
