#include "records/AddressBrowser.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "AddressFileRig.h"
#include "platform/Cp437.h"
#include "support/Texts.h"

namespace kartolino {
namespace {

using test::blanks;

using std::chrono::milliseconds;
using test::AddressFileRig;
using test::addressRecord;

using Fields = std::array<std::string, 11>;  // UTF-8, in the order of the record

std::string bytesOf(const Fields& f) {
    return addressRecord({f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10]});
}

const Fields hans = {"Hans",    "Huber",     "Ringstr. 5",      "8000", "München",  "089 12345",
                     "5212345", "089 12346", "Kunde seit 1988", "",     "Rabatt 3%"};
const Fields grete = {"Grete", "Gans", "Am Teich 2", "4000", "Düsseldorf"};

// Records named Person1, Person2 ... with the number as the city.
std::string numberedRecords(int count) {
    std::string bytes;
    for (int n = 1; n <= count; ++n)
        bytes +=
            addressRecord({"Person" + std::to_string(n), "Nachname", "", "", std::to_string(n)});
    return bytes;
}

std::string recordOf(const std::string& file, int number) {
    return file.substr((number - 1) * 295, 295);
}

bool browse(AddressFileRig& rig) {
    return rig.run([&] { browseAddresses(rig.context); });
}

// The number right of "Adress - Nr.:" in the bar.
std::string shownNumber(const AddressFileRig& rig) {
    return rig.text(21, 64, 69);
}

constexpr std::string_view openingTitle =
    "---------------Suchen & Ändern der Personen - Daten----------------";
constexpr std::string_view redrawTitle =
    "-------------------Ausgabe der Personen - Daten--------------------";

TEST(AddressBrowser, ShowsRecordOneUnderTheBarAndTheKeyLegend) {
    AddressFileRig rig;
    rig.writeFile("KUNDEN.ETT", bytesOf(hans) + bytesOf(grete));
    rig.terminal.type("kunden\r");
    EXPECT_FALSE(browse(rig));

    EXPECT_EQ(rig.text(2, 6, 6), "╔");
    EXPECT_EQ(rig.text(4, 74, 74), "╝");
    EXPECT_EQ(rig.text(3, 7, 73), openingTitle);
    EXPECT_EQ(rig.text(8, 4, 15), "Vorname    :");
    EXPECT_EQ(rig.text(8, 17, 31), "Hans" + blanks(11));
    EXPECT_EQ(rig.colours(8, 17), "0/7");
    EXPECT_EQ(rig.text(12, 59, 73), "München" + blanks(8));

    EXPECT_EQ(rig.text(21, 50, 62), "Adress - Nr.:");
    EXPECT_EQ(shownNumber(rig), " 1 " + blanks(3));
    for (int column : {2, 24, 49, 63, 67, 79}) EXPECT_EQ(rig.colours(21, column), "0/7") << column;
    EXPECT_EQ(rig.colours(21, 65), "7/0");
    EXPECT_EQ(rig.colours(21, 80), "7/0");

    struct Legend {
        int row, column;
        std::string text;
    };
    for (const Legend& l : std::vector<Legend>{{23, 5, "< Taste >   Weiter"},
                                               {24, 5, "< PgUp  >   Zurück"},
                                               {23, 32, "<   A   >   Ändern"},
                                               {24, 60, "<  ESC  >   Beenden "},
                                               {23, 60, "<   S   >   Suchen "}}) {
        EXPECT_EQ(rig.text(l.row, l.column, l.column + 19),
                  l.text + blanks(20 - static_cast<int>(cp437::fromUtf8(l.text).size())));
        EXPECT_EQ(rig.colours(l.row, l.column), "7/0");
    }
    EXPECT_EQ(rig.cursorRow(), 23);
    EXPECT_EQ(rig.cursorColumn(), 50);
}

TEST(AddressBrowser, OneRecordStaysOnEveryPagingKey) {
    AddressFileRig rig;
    rig.writeFile("KUNDEN.ETT", bytesOf(hans));
    rig.terminal.type("kunden\r");
    // Every extended key steps back, which on record 1 shows record 1 again without a notice.
    for (std::uint8_t key :
         {scan::pageUp, scan::pageDown, scan::up, scan::down, scan::left, scan::right, scan::home,
          scan::end, scan::insert, scan::del, scan::f1, scan::f10, scan::altQ, scan::ctrlLeft})
        rig.terminal.press(key);
    // Any other key goes past the last record: the notice stands in the bar for a second.
    rig.terminal.type("x");
    EXPECT_FALSE(browse(rig));
    ASSERT_EQ(rig.terminal.pauses.size(), 1u);
    const Pause& pause = rig.terminal.pauses[0];
    EXPECT_EQ(pause.length, milliseconds(1000));
    EXPECT_EQ(pause.text(21, 25, 39), " Letze Adresse ");
    EXPECT_EQ(pause.screen.cellAt(21, 25).attr, makeAttr(7, 0));
    EXPECT_EQ(rig.text(21, 25, 39), blanks(15));
    EXPECT_EQ(rig.colours(21, 25), "0/7");
    EXPECT_EQ(rig.colours(21, 39), "0/7");
    EXPECT_EQ(shownNumber(rig), " 1 " + blanks(3));
    EXPECT_EQ(rig.text(8, 17, 31), "Hans" + blanks(11));
}

TEST(AddressBrowser, PagesForwardAndBack) {
    struct Case {
        std::string keys;  // '<' stands for PgUp
        std::string shown;
        std::size_t notices;
    };
    const std::vector<Case> cases = {
        {"", " 1 ", 0},      {"x", " 2 ", 0},   {"xx", " 3 ", 0},   {"xxx", " 3 ", 1},
        {"xxxxx", " 3 ", 3}, {"<", " 1 ", 0},   {"x<", " 1 ", 0},   {"xx<<<", " 1 ", 0},
        {"xxx<", " 2 ", 1},  {"<<x", " 2 ", 0}, {"1 \r", " 3 ", 1},  // any other key
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        AddressFileRig rig;
        rig.writeFile("KUNDEN.ETT", numberedRecords(3));
        rig.terminal.type("kunden\r");
        for (char key : c.keys)
            key == '<' ? rig.terminal.press(scan::pageUp) : rig.terminal.type(std::string(1, key));
        EXPECT_FALSE(browse(rig));
        EXPECT_EQ(shownNumber(rig), c.shown + blanks(3));
        EXPECT_EQ(rig.text(12, 59, 59), c.shown.substr(1, 1));  // the city is the number
        EXPECT_EQ(rig.terminal.pauses.size(), c.notices);
    }
}

TEST(AddressBrowser, EscapeLeavesAClearedScreen) {
    AddressFileRig rig;
    rig.writeFile("KUNDEN.ETT", bytesOf(hans));
    rig.terminal.type("kunden\rx\x1b");
    EXPECT_TRUE(browse(rig));
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(rig.row(r), blanks(80)) << r;
    EXPECT_EQ(rig.readFile("KUNDEN.ETT"), bytesOf(hans));
}

TEST(AddressBrowser, ChangeModeReplacesTheBarWithItsOwnLegend) {
    AddressFileRig rig;
    rig.writeFile("KUNDEN.ETT", bytesOf(hans));
    rig.terminal.type("kunden\ra");
    EXPECT_FALSE(browse(rig));
    for (int r : {20, 21, 23, 24}) EXPECT_EQ(rig.row(r), blanks(80)) << r;
    EXPECT_EQ(rig.text(22, 1, 80), blanks(4) + "< CR >  Abbrechen" + blanks(23) +
                                       "< 0 > + < CR >  Feld löschen " + blanks(7));
    EXPECT_EQ(rig.colours(22, 5), "15/0");
    EXPECT_EQ(rig.colours(22, 11), "7/0");
    EXPECT_EQ(rig.colours(22, 45), "15/0");
    EXPECT_EQ(rig.colours(22, 59), "7/0");
    // The first name's input area is blanked in 7 on 0 and the cursor waits there.
    EXPECT_EQ(rig.text(8, 17, 31), blanks(15));
    EXPECT_EQ(rig.colours(8, 17), "7/0");
    EXPECT_EQ(rig.text(8, 59, 63), "Huber");
    EXPECT_EQ(rig.cursorRow(), 8);
    EXPECT_EQ(rig.cursorColumn(), 17);
    EXPECT_TRUE(rig.console.screen().cursor().visible);
}

TEST(AddressBrowser, ChangedRecordIsWrittenUnderItsNumberAndShownAgain) {
    const std::string remark50(50, 'r');
    using Changes = std::map<int, std::string>;  // field index (0 = first name) to stored text
    struct Case {
        std::string name;
        std::string keys;  // typed after A
        Changes changes;
        int beeps;
    };
    // "a" to "h" typed into the eight short fields, then the remarks.
    const std::string shortFields = "a\rb\rc\rd\re\rf\rg\rh\r";
    auto withShortFields = [](Changes remarks) {
        for (int field = 0; field < 8; ++field)
            remarks[field] = std::string(1, static_cast<char>('a' + field));
        return remarks;
    };
    const std::vector<Case> cases = {
        {"enter on the last name", "Neu\r\r", {{0, "Neu"}}, 0},
        {"enter at once", "\r", {}, 0},
        {"zero empties", "0\r\r", {{0, ""}}, 0},
        {"zero for telex",
         "Anna\rBerg\rWeg 1\r5000\rKöln\r0221 1\r0\r\r",
         {{0, "Anna"}, {1, "Berg"}, {2, "Weg 1"}, {3, "5000"}, {4, "Köln"}, {5, "0221 1"}, {6, ""}},
         0},
        {"long city starts over",
         "Neu\rName2\rStr\r1234\rABCDEFGHIJKLMNOP\r\r",
         {{0, "Neu"}, {1, "Name2"}, {2, "Str"}, {3, "1234"}},
         1},
        {"long first name starts over", "ABCDEFGHIJKLMNOP\rOk\r\r", {{0, "Ok"}}, 1},
        {"long post code starts over", "A\rB\rC\r12345\rX\r\r", {{0, "X"}, {1, "B"}, {2, "C"}}, 1},
        {"remark of 51 asked again", shortFields + remark50 + "s\r" + remark50 + "\r\r",
         withShortFields({{8, remark50}}), 1},
        {"section sign and pilcrow in the remarks", shortFields + "§ 7\r¶\r\r",
         withShortFields({{8, "§ 7"}, {9, "¶"}}), 0},
        {"all eleven fields", shortFields + "0\rr2\rr3\r",
         withShortFields({{8, ""}, {9, "r2"}, {10, "r3"}}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AddressFileRig rig;
        const std::string before = numberedRecords(6) + bytesOf(hans) + bytesOf(grete);
        rig.writeFile("KUNDEN.ETT", before);
        rig.terminal.type("kunden\rxxxxxxA" + c.keys);
        EXPECT_FALSE(browse(rig));

        Fields expected = hans;
        for (const auto& [field, text] : c.changes) expected[field] = text;
        const std::string after = rig.readFile("KUNDEN.ETT");
        ASSERT_EQ(after.size(), before.size());
        EXPECT_EQ(recordOf(after, 7), bytesOf(expected));
        EXPECT_EQ(after.substr(0, 6 * 295), before.substr(0, 6 * 295));
        EXPECT_EQ(recordOf(after, 8), bytesOf(grete));
        EXPECT_EQ(rig.terminal.beeps(), c.beeps);

        // The same record comes back under the second title, with what the file holds now.
        EXPECT_EQ(rig.text(3, 7, 73), redrawTitle);
        EXPECT_EQ(shownNumber(rig), " 7 " + blanks(3));
        EXPECT_EQ(rig.text(8, 17, 31), cp437::toUtf8(recordOf(after, 7).substr(0, 15)));
        EXPECT_EQ(rig.text(17, 18, 77), cp437::toUtf8(recordOf(after, 7).substr(115, 60)));
        EXPECT_FALSE(rig.console.screen().cursor().visible);
    }
}

TEST(AddressBrowser, TooLongFieldNoticeThenTheFirstNameAgain) {
    AddressFileRig rig;
    rig.writeFile("KUNDEN.ETT", bytesOf(hans));
    rig.terminal.type("kunden\rANeu\rName2\rStr\r1234\rABCDEFGHIJKLMNOP\r");
    EXPECT_FALSE(browse(rig));
    ASSERT_EQ(rig.terminal.pauses.size(), 1u);
    EXPECT_EQ(rig.terminal.pauses[0].length, milliseconds(2000));
    EXPECT_EQ(rig.terminal.pauses[0].text(15, 31, 45), "Eingabe zu lang");
    EXPECT_EQ(rig.terminal.beeps(), 1);
    EXPECT_EQ(rig.cursorRow(), 8);
    EXPECT_EQ(rig.cursorColumn(), 17);
    EXPECT_EQ(rig.text(8, 17, 31), blanks(15));
    EXPECT_EQ(rig.text(8, 59, 73), "Name2" + blanks(10));  // the echo of the accepted field stays
}

TEST(AddressBrowser, RecordBeyondFiveHundredFoundAndChanged) {
    AddressFileRig rig;
    std::string before = numberedRecords(501) + bytesOf(grete);
    rig.writeFile("KUNDEN.ETT", before);
    rig.terminal.type("kunden\rSGrete\rNAKlaus\r\r");
    EXPECT_FALSE(browse(rig));
    EXPECT_EQ(shownNumber(rig), " 502 " + blanks(1));
    EXPECT_EQ(rig.text(3, 7, 73), redrawTitle);
    Fields expected = grete;
    expected[0] = "Klaus";
    std::string after = rig.readFile("KUNDEN.ETT");
    EXPECT_EQ(after.substr(0, 501 * 295), before.substr(0, 501 * 295));
    EXPECT_EQ(after.substr(501 * 295), bytesOf(expected));
}

TEST(AddressBrowser, SearchDecidesTheRecordShownNext) {
    struct Case {
        std::string keys;  // after the file choice
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"xs\r", " 2 "},          // empty answer: the record shown before
        {"xxsNiemand\r", " 1 "},  // nothing found
        {"SPerson3\rN", " 3 "},   // the hit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        AddressFileRig rig;
        rig.writeFile("KUNDEN.ETT", numberedRecords(4));
        rig.terminal.type("kunden\r" + c.keys);
        EXPECT_FALSE(browse(rig));
        EXPECT_EQ(rig.text(3, 7, 73), redrawTitle);
        EXPECT_EQ(shownNumber(rig), c.shown + blanks(3));
        EXPECT_EQ(rig.text(12, 59, 59), c.shown.substr(1, 1));
        EXPECT_EQ(rig.text(23, 5, 22), "< Taste >   Weiter");
    }
}

TEST(AddressBrowser, RecordOfAnyBytesIsShownAndChangedInPlace) {
    std::string odd(295, '\0');
    for (int i = 0; i < 295; ++i)
        odd[i] = static_cast<char>(i * 7 % 256);            // zero and control bytes
    const std::string tail = bytesOf(hans).substr(0, 100);  // a record cut short
    const std::string before = odd + bytesOf(grete) + tail;
    AddressFileRig rig;
    rig.writeFile("KUNDEN.ETT", before);
    rig.terminal.type("kunden\rxx").press(scan::pageUp).press(scan::pageUp).type("ANeu\r\r");
    EXPECT_FALSE(browse(rig));
    EXPECT_EQ(rig.terminal.pauses.size(), 1u);  // the tail is no record: record 2 is the last
    EXPECT_EQ(shownNumber(rig), " 1 " + blanks(3));

    std::string expected = before;
    expected.replace(0, 15, "Neu" + blanks(12));
    EXPECT_EQ(rig.readFile("KUNDEN.ETT"), expected);
}

TEST(AddressBrowser, FileWithoutACompleteRecord) {
    struct Case {
        std::string name;
        std::optional<std::string> contents;  // none: no such file
        bool remains;
        std::string fileName = "NEU.ETT";  // as it lies in the folder
    };
    const std::vector<Case> cases = {
        {"missing", std::nullopt, false},
        {"empty", "", false},
        {"one byte", "H", true},
        {"294 bytes", bytesOf(hans).substr(0, 294), true},
        {"empty, in lower case", "", false, "neu.ett"},
        {"one byte, in lower case", "H", true, "neu.ett"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AddressFileRig rig;
        rig.writeFile("KUNDEN.ETT", bytesOf(hans));
        if (c.contents) rig.writeFile(c.fileName, *c.contents);
        rig.terminal.type("neu\r");
        EXPECT_TRUE(browse(rig));
        ASSERT_EQ(rig.terminal.pauses.size(), 1u);
        EXPECT_EQ(rig.terminal.pauses[0].length, milliseconds(3000));
        EXPECT_EQ(rig.terminal.pauses[0].text(16, 14, 44), "Datei nicht gefunden " + blanks(10));
        EXPECT_EQ(rig.terminal.pauses[0].screen.cellAt(16, 14).attr, makeAttr(0, 7));
        std::set<std::string> expected = {"DAT.INX", "KUNDEN.ETT"};
        if (c.remains) expected.insert(c.fileName);
        EXPECT_EQ(rig.directory.names(), expected);
        if (c.remains) {
            EXPECT_EQ(rig.readFile(c.fileName), *c.contents);
        }
        EXPECT_EQ(rig.readFile("KUNDEN.ETT"), bytesOf(hans));
    }
}

// An address file whose name stands in lower case in the folder (as a FAT disk shows it) is the
// file of that name: its records are shown, and nothing is created or deleted.
TEST(AddressBrowser, FileInLowerCaseIsFoundAndBrowsed) {
    AddressFileRig rig;
    const std::string both = bytesOf(hans) + bytesOf(grete);
    rig.writeFile("neu.ett", both);
    rig.terminal.type("neu\rx");
    EXPECT_FALSE(browse(rig));
    EXPECT_TRUE(rig.terminal.pauses.empty());
    EXPECT_EQ(shownNumber(rig), " 2 " + blanks(3));
    EXPECT_EQ(rig.text(8, 17, 31), "Grete" + blanks(10));
    EXPECT_EQ(rig.directory.names(), (std::set<std::string>{"DAT.INX", "neu.ett"}));
    EXPECT_EQ(rig.readFile("neu.ett"), both);
}

TEST(AddressBrowser, EmptyFileChoiceReturnsAtOnce) {
    AddressFileRig rig;
    rig.terminal.type("\r");
    EXPECT_TRUE(browse(rig));
    EXPECT_TRUE(rig.terminal.pauses.empty());
    EXPECT_EQ(rig.text(3, 7, 73), openingTitle);
    for (const auto& entry : std::filesystem::directory_iterator(rig.directory.path))
        EXPECT_NE(entry.path().extension(), ".ETT") << entry.path();
}

}  // namespace
}  // namespace kartolino
