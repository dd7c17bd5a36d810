#include "output/AddressList.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/Cp437.h"
#include "records/AddressFileRig.h"
#include "support/Texts.h"

namespace kartolino {
namespace {

using std::chrono::milliseconds;
using test::AddressFileRig;
using test::addressRecord;
using test::blanks;
using test::repeat;

constexpr std::string_view listTitleLine =
    "---------------------Liste der Personen - Daten--------------------";

// Records named Person1, Person2 ... with the number as the city.
std::string numberedRecords(int count) {
    std::string bytes;
    for (int n = 1; n <= count; ++n)
        bytes += addressRecord({"Person" + std::to_string(n), "Nachname",
                                "Weg " + std::to_string(n), "5000", std::to_string(n)});
    return bytes;
}

// The screen row of record n of numberedRecords, from the list's columns: first name and last
// name 15 wide at 1 and 17, the street trimmed at 33, post code at 55, city 15 wide at 62.
std::string numberedRow(int n) {
    std::string row = blanks(80);
    auto put = [&](int column, std::string text) { row.replace(column - 1, text.size(), text); };
    const std::string number = std::to_string(n);
    put(1, "Person" + number + blanks(9 - static_cast<int>(number.size())));
    put(17, "Nachname" + blanks(7));
    put(33, "Weg " + number);
    put(55, "5000");
    put(62, number + blanks(15 - static_cast<int>(number.size())));
    return row;
}

bool list(AddressFileRig& rig) {
    return rig.run([&] { showAddressList(rig.context); });
}

// The records on rows 10 to 18, checked against the numbers expected there; rows 9 and 19 and
// the rest of the page stay blank.
void expectPage(const AddressFileRig& rig, const std::vector<int>& numbers) {
    EXPECT_EQ(rig.row(9), blanks(80));
    for (int line = 0; line < 9; ++line) {
        const std::size_t i = static_cast<std::size_t>(line);
        EXPECT_EQ(rig.row(10 + line), i < numbers.size() ? numberedRow(numbers[i]) : blanks(80))
            << "row " << 10 + line;
    }
    EXPECT_EQ(rig.row(19), blanks(80));
}

std::vector<int> range(int first, int last) {
    std::vector<int> numbers;
    for (int n = first; n <= last; ++n) numbers.push_back(n);
    return numbers;
}

TEST(AddressList, FrameHeadsRulesAndLegend) {
    AddressFileRig rig;
    rig.writeFile("KUNDEN.ETT", numberedRecords(10));
    rig.terminal.type("kunden\r");
    EXPECT_FALSE(list(rig));

    EXPECT_EQ(rig.text(2, 6, 74), "╔" + repeat("═", 67) + "╗");
    EXPECT_EQ(rig.text(3, 7, 73), listTitleLine);
    EXPECT_EQ(rig.text(4, 6, 74), "╚" + repeat("═", 67) + "╝");
    EXPECT_EQ(rig.text(7, 1, 80), "Vorname " + blanks(8) + "Nachname" + blanks(10) + "Straße" +
                                      blanks(14) + "Plz" + blanks(4) + "Ort" + blanks(16));
    EXPECT_EQ(rig.row(8), repeat("═", 80));
    EXPECT_EQ(rig.row(20), repeat("═", 80));
    EXPECT_EQ(rig.row(22),
              blanks(4) + "< Taste >  Weiter" + blanks(38) + "<  ESC  >   Beenden " + blanks(1));
    EXPECT_EQ(rig.row(23), blanks(31) + "< Shift  D >   Drucken" + blanks(27));
    for (int row : {7, 8, 10, 20, 22, 23}) EXPECT_EQ(rig.coloursOf(row, 1, 80), "7/0") << row;
    expectPage(rig, range(1, 9));
    EXPECT_EQ(rig.cursorRow(), 23);
    EXPECT_EQ(rig.cursorColumn(), 50);
    EXPECT_TRUE(rig.terminal.pauses.empty());
}

// Nine to a page; after the last record the note stands for a second and the list waits once,
// then starts again at record 1.
TEST(AddressList, PagesOfNineAndTheEndNote) {
    struct Case {
        int records;
        std::string keys;  // at the pauses
        std::vector<int> shown;
        std::size_t notes;
    };
    const std::vector<Case> cases = {
        {1, "", {1}, 1},
        {1, "x", {1}, 2},
        {9, "", range(1, 9), 1},
        {9, " ", range(1, 9), 2},
        {10, "", range(1, 9), 0},
        {10, "x", {10}, 1},
        {10, "x\r", range(1, 9), 1},
        {19, "x", range(10, 18), 0},
        {19, "xx", {19}, 1},
        {19, "xxx", range(1, 9), 1},
        {19, "ddd", range(1, 9), 1},  // only the capital D prints
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.records) + " records, keys \"" + c.keys + "\"");
        AddressFileRig rig;
        rig.writeFile("KUNDEN.ETT", numberedRecords(c.records));
        rig.terminal.type("kunden\r" + c.keys);
        EXPECT_FALSE(list(rig));
        expectPage(rig, c.shown);
        ASSERT_EQ(rig.terminal.pauses.size(), c.notes);
        for (const Pause& note : rig.terminal.pauses) {
            EXPECT_EQ(note.length, milliseconds(1000));
            EXPECT_EQ(note.text(22, 33, 49), " Letzte Adresse  ");
            EXPECT_EQ(note.screen.cellAt(22, 33).attr, makeAttr(0, 7));
            EXPECT_EQ(note.screen.cellAt(22, 48).attr, makeAttr(0, 7));
            EXPECT_EQ(note.text(10, 1, 15),
                      numberedRow(c.records - (c.records - 1) % 9).substr(0, 15));
        }
        EXPECT_EQ(rig.text(22, 33, 49), blanks(17));
        EXPECT_EQ(rig.coloursOf(22, 33, 49), "7/0");
        EXPECT_TRUE(rig.printed->bytes.empty());
    }
}

TEST(AddressList, ExtendedKeyAtAPauseShowsTheNextPage) {
    // F2 has no text of its own.
    for (std::uint8_t key : {scan::pageDown, scan::up, std::uint8_t(scan::f1 + 1), scan::altQ}) {
        SCOPED_TRACE(static_cast<int>(key));
        AddressFileRig rig;
        rig.writeFile("KUNDEN.ETT", numberedRecords(19));
        rig.terminal.type("kunden\r").press(key);
        EXPECT_FALSE(list(rig));
        expectPage(rig, range(10, 18));
    }
}

// A 30-character street is covered by the post code and the city; its characters 27 to 29
// stand between them. Every field is written as it stands, blanks included.
TEST(AddressList, LaterFieldsCoverALongStreet) {
    AddressFileRig rig;
    const std::string street = "Großherzog-Friedrich-Str. 123";  // 29 characters
    const std::string street30 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234";
    rig.writeFile("KUNDEN.ETT",
                  addressRecord({"Hans-Jürgen", "Überall", street30, "8000", "München"}) +
                      addressRecord({"", "", street, "", "Köln"}));
    rig.terminal.type("kunden\r");
    EXPECT_FALSE(list(rig));
    EXPECT_EQ(rig.row(10), "Hans-Jürgen" + blanks(5) + "Überall" + blanks(9) +
                               "ABCDEFGHIJKLMNOPQRSTUV" + "8000" + "123" + "München" + blanks(12));
    // Blank fields cover what stands under them, a trimmed street does not reach the city.
    EXPECT_EQ(rig.row(11),
              blanks(32) + "Großherzog-Friedrich-S" + blanks(4) + "123" + "Köln" + blanks(15));
}

TEST(AddressList, EscapeLeavesAClearedScreenAndTheFileAsItWas) {
    AddressFileRig rig;
    const std::string records = numberedRecords(10);
    rig.writeFile("KUNDEN.ETT", records);
    rig.terminal.type("kunden\rx\x1b");
    EXPECT_TRUE(list(rig));
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(rig.row(r), blanks(80)) << r;
    EXPECT_EQ(rig.coloursOf(12, 1, 80), "7/0");
    EXPECT_EQ(rig.readFile("KUNDEN.ETT"), records);
    EXPECT_TRUE(rig.printed->bytes.empty());
    // F1 keeps its text after the list has ended.
    rig.terminal.press(scan::f1);
    std::string delivered;
    for (int i = 0; i < 6; ++i) delivered += rig.console.readKey();
    EXPECT_EQ(delivered, "LDruck");
}

// F1 at a pause: its L pages on, its D opens the print dialog, its r chooses single sheets and
// its u, c and k answer the first three sheet changes.
TEST(AddressList, FunctionKeyOneAtAPausePagesOnAndPrints) {
    {
        SCOPED_TRACE("the L pages on");
        AddressFileRig rig;
        rig.writeFile("KUNDEN.ETT", numberedRecords(10));
        rig.terminal.type("kunden\r").press(scan::f1);
        EXPECT_TRUE(list(rig));
        ASSERT_EQ(rig.terminal.pauses.size(), 1u);
        EXPECT_EQ(rig.terminal.pauses[0].text(10, 1, 80), numberedRow(10));
        EXPECT_EQ(rig.terminal.pauses[0].text(11, 1, 80), blanks(80));
        EXPECT_FALSE(rig.printed->bytes.empty());
        EXPECT_EQ(rig.console.pollKey(), "u");  // one page: no sheet change took it
    }
    {
        SCOPED_TRACE("r, u, c and k answer the dialog and three sheet changes");
        AddressFileRig rig;
        rig.writeFile("KUNDEN.ETT", numberedRecords(3 * 45 + 1));
        rig.terminal.type("kunden\r").press(scan::f1);
        EXPECT_TRUE(list(rig));
        EXPECT_EQ(rig.console.pollKey(), "");
        const std::string footer = "-  3  -\r\n";
        const std::size_t third = rig.printed->bytes.find(footer);
        ASSERT_NE(third, std::string::npos);
        // Single sheets: nine line ends after the footer, then the next page's column heads.
        EXPECT_EQ(rig.printed->bytes.substr(third + footer.size(), 19), repeat("\r\n", 9) + " ");
        EXPECT_EQ(rig.printed->closes, 1);
        EXPECT_FALSE(rig.printed->open);
    }
}

TEST(AddressList, NoFileOrNoRecord) {
    {
        SCOPED_TRACE("no name chosen");
        AddressFileRig rig;
        rig.terminal.type("\r");
        EXPECT_TRUE(list(rig));
        EXPECT_TRUE(rig.terminal.pauses.empty());
        EXPECT_EQ(rig.text(3, 7, 73), listTitleLine);
        EXPECT_EQ(rig.row(7), blanks(80));
    }
    {
        SCOPED_TRACE("a name without a file");
        AddressFileRig rig;
        rig.terminal.type("neu\r");
        EXPECT_TRUE(list(rig));
        ASSERT_EQ(rig.terminal.pauses.size(), 1u);
        EXPECT_EQ(rig.terminal.pauses[0].length, milliseconds(3000));
        EXPECT_EQ(rig.terminal.pauses[0].text(16, 14, 44), "Datei nicht gefunden " + blanks(10));
        EXPECT_EQ(rig.terminal.pauses[0].screen.cellAt(16, 14).attr, makeAttr(0, 7));
        EXPECT_FALSE(rig.exists("NEU.ETT"));
        EXPECT_EQ(rig.row(7), blanks(80));  // no list frame
    }
}

}  // namespace
}  // namespace kartolino
