#include "records/NameSearch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "AddressFileRig.h"
#include "platform/Cp437.h"
#include "records/AddressFile.h"
#include "support/Texts.h"

namespace kartolino {
namespace {

using test::blanks;
using test::repeat;

using test::AddressFileRig;
using test::addressRecord;

// Record 7 holds zero and control bytes where other records hold filling blanks.
std::string zeroFilledRecord() {
    std::string bytes = addressRecord({"Ole", "Nie", "", "", "Hof"});
    for (int i = 3; i < 15; ++i) bytes[i] = '\0';
    bytes[18] = '\x01';
    return bytes;
}

std::string fixture() {
    return addressRecord({"Anna", "Schmidt", "", "", "Bonn"}) +
           addressRecord({"Maximiliane-Eva", "Meier", "Hauptstr. 1", "5000", "Königswinter"}) +
           addressRecord({"Jürgen", "Müller", "", "", "Düren"}) +
           addressRecord({"Kai", "Kai", "", "", "Kiel"}) +
           addressRecord({"Meier", "Otto", "", "", "Ulm"}) +
           addressRecord({"Meierhof", "meier", "", "", "Jena"}) + zeroFilledRecord() +
           addressRecord({"Jo", "Mustermann-Berg", "", "", "Kiel"}) +
           addressRecord({"Ede", "Kanzlei § 7", "", "", "Hof"});
}

struct Search {
    bool returned = false;
    std::int64_t recordNumber = 0;
};

// Runs the search on KUNDEN.ETT with `keys`, the caller showing record `shown`.
Search search(AddressFileRig& rig, const std::string& file, std::string_view keys,
              std::int64_t shown = 4) {
    rig.writeFile("KUNDEN.ETT", file);
    AddressFile addresses = AddressFile::open(rig.files, "KUNDEN.ETT");
    rig.terminal.type(keys);
    Search result{false, shown};
    result.returned = rig.run([&] { searchByName(rig.context, addresses, result.recordNumber); });
    return result;
}

bool showsNotFound(const AddressFileRig& rig) {
    return rig.terminal.pauses.size() == 1 &&
           rig.terminal.pauses[0].length == std::chrono::milliseconds(1000) &&
           rig.terminal.pauses[0].text(21, 30, 50) == " Name nicht gefunden ";
}

TEST(NameSearch, WindowAsksForTheNameBehindThePrompt) {
    AddressFileRig rig;
    rig.console.locate(1, 1);
    rig.console.print("x");
    search(rig, fixture(), "Mei");
    EXPECT_EQ(rig.row(1), blanks(80));  // the screen was cleared first
    EXPECT_EQ(rig.text(7, 27, 53), "A D R E S S E   S U C H E N");
    EXPECT_EQ(rig.text(8, 19, 61), repeat("═", 43));
    EXPECT_EQ(rig.text(9, 22, 38), "Eingabe Name oder");
    EXPECT_EQ(rig.text(10, 22, 44), "Vorname der Person :Mei");
    EXPECT_EQ(rig.text(17, 26, 42), "< CR >  Abbrechen");
    EXPECT_EQ(rig.cursorRow(), 10);
    EXPECT_EQ(rig.cursorColumn(), 45);
    // The window covers columns 18 to 62 in black on grey, its shadow "▓" two columns to the
    // right and one row below.
    EXPECT_EQ(rig.colours(6, 18), "0/7");
    EXPECT_EQ(rig.text(6, 62, 64), "   ");
    EXPECT_EQ(rig.text(7, 63, 64), "▓▓");
    EXPECT_EQ(rig.text(19, 18, 65), " " + repeat("▓", 46) + " ");
}

TEST(NameSearch, EmptyAnswerLeavesTheRecordNumber) {
    AddressFileRig rig;
    Search result = search(rig, fixture(), "\r", 4);
    EXPECT_TRUE(result.returned);
    EXPECT_EQ(result.recordNumber, 4);
    EXPECT_TRUE(rig.terminal.pauses.empty());
}

TEST(NameSearch, HitsInRecordTwoAndFiveThenNotFound) {
    {
        AddressFileRig rig;
        search(rig, fixture(), "Meier\r");
        EXPECT_EQ(rig.text(12, 22, 61), "Gefunden    :Maximiliane-Eva Meier" + blanks(6));
        EXPECT_EQ(rig.text(13, 35, 51), "Königswinter" + blanks(5));
        EXPECT_EQ(rig.text(15, 22, 52), "«Meier»  weiter suchen  < J/N>" + blanks(1));
    }
    {
        // The second hit prints over what the blanking after J left of the first one.
        AddressFileRig rig;
        search(rig, fixture(), "Meier\rJ");
        EXPECT_EQ(rig.text(12, 22, 61), "Gefunden   :Meier Otto" + blanks(18));
        EXPECT_EQ(rig.text(13, 35, 51), "Ulm" + blanks(14));
    }
    {
        AddressFileRig rig;
        Search result = search(rig, fixture(), "Meier\rJj", 3);
        EXPECT_TRUE(result.returned);
        EXPECT_EQ(result.recordNumber, 1);
        EXPECT_TRUE(showsNotFound(rig));
        EXPECT_EQ(rig.colours(21, 30), "0/7");
    }
}

TEST(NameSearch, OtherKeyStopsAtTheHitWithItInTheBuffer) {
    AddressFileRig rig;
    rig.writeFile("KUNDEN.ETT", fixture());
    AddressFile addresses = AddressFile::open(rig.files, "KUNDEN.ETT");
    rig.terminal.type("Meier\rJ").press(scan::pageDown);
    std::int64_t recordNumber = 1;
    ASSERT_TRUE(rig.run([&] { searchByName(rig.context, addresses, recordNumber); }));
    EXPECT_EQ(recordNumber, 5);
    EXPECT_EQ(addresses.trimmed(Field::city), "Ulm");
    EXPECT_EQ(rig.terminal.pendingKeys(), 0u);  // the extended key was taken whole
}

TEST(NameSearch, ComparesTheWholeFieldByteForByte) {
    struct Case {
        std::string keys;
        std::int64_t result;  // 1 with the notice when nothing matches
        std::string label;    // "" for no hit
    };
    const std::vector<Case> cases = {
        {"Meier\rN", 2, "Gefunden    :"},  // last name; record 5's first name comes later
        {"Maximiliane-Eva\rN", 2, "Gefunden   :"},
        {"Otto\rN", 5, "Gefunden    :"},
        {"meier\rN", 6, "Gefunden    :"},  // case matters
        {"Müller\rN", 3, "Gefunden    :"},
        {"  Otto  \rN", 5, "Gefunden    :"},  // the typed line loses its outer blanks
        {"Kai\rN", 4, "Gefunden   :"},        // the first name is tested first
        {"Kai\rJN", 1, ""},  // first and last name alike: reported once, so J ends the scan
        {"Meie\r", 1, ""},   // the beginning of a name
        {"MEIER\r", 1, ""},
        {"Ole\r", 1, ""},               // zero bytes are no filling blanks
        {"\"Meier \"\r", 1, ""},        // a quoted trailing blank is part of the text
        {"Maximilianeabcde\r", 1, ""},  // longer than the field
        // Names that fill their field: its last byte counts as much as the others.
        {"Mustermann-Berg\rN", 8, "Gefunden    :"},
        {"Maximiliane-Ev\r", 1, ""},
        {"Mustermann-Ber\r", 1, ""},
        {"Schmidt Anna\r", 1, ""},
        {"Kanzlei § 7\rN", 9, "Gefunden    :"},  // "§" typed is the record's byte 0x15
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        AddressFileRig rig;
        Search result = search(rig, fixture(), c.keys, 4);
        EXPECT_TRUE(result.returned);
        EXPECT_EQ(result.recordNumber, c.result);
        if (c.label.empty()) {
            EXPECT_TRUE(showsNotFound(rig));
        } else {
            EXPECT_EQ(rig.text(12, 22, 21 + static_cast<int>(c.label.size())), c.label);
            EXPECT_TRUE(rig.terminal.pauses.empty());
        }
    }
}

TEST(NameSearch, ScansThousandsOfRecordsAcrossBlockSeams) {
    std::string file;
    const std::vector<std::int64_t> hits = {1, 4096, 4097, 8193};
    for (std::int64_t n = 1; n <= 8193; ++n) {
        bool hit = n == 1 || n == 4096 || n == 4097 || n == 8193;
        file += addressRecord({hit ? "Zora" : "Anna", "Schmidt", "", "", std::to_string(n)});
    }
    for (std::size_t k = 0; k <= hits.size(); ++k) {
        SCOPED_TRACE(k);
        AddressFileRig rig;
        Search result = search(rig, file, "Zora\r" + std::string(k, 'J') + "N");
        EXPECT_TRUE(result.returned);
        if (k < hits.size()) {
            EXPECT_EQ(result.recordNumber, hits[k]);
            EXPECT_EQ(rig.text(13, 35, 38),
                      std::to_string(hits[k]) +
                          blanks(4 - static_cast<int>(std::to_string(hits[k]).size())));
        } else {
            EXPECT_EQ(result.recordNumber, 1);
            EXPECT_TRUE(showsNotFound(rig));
        }
    }
}

TEST(NameSearch, TailShorterThanARecordIsNotSearched) {
    std::string tail = addressRecord({"Zora", "Zora"}).substr(0, 100);
    AddressFileRig rig;
    Search result = search(rig, fixture() + tail, "Zora\rN");
    EXPECT_TRUE(result.returned);
    EXPECT_EQ(result.recordNumber, 1);
    EXPECT_TRUE(showsNotFound(rig));
    EXPECT_EQ(rig.readFile("KUNDEN.ETT"), fixture() + tail);
}

}  // namespace
}  // namespace kartolino
