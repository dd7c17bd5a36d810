#include "records/RecordForm.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "AddressFileRig.h"
#include "platform/Cp437.h"
#include "support/ScreenCompare.h"
#include "support/Texts.h"

namespace kartolino {
namespace {

using test::blanks;
using test::fillScreen;
using test::repeat;

using test::AddressFileRig;
using test::addressRecord;

// An 80-column row as UTF-8, with the texts placed at their columns.
std::string rowWith(std::initializer_list<std::pair<int, std::string>> texts) {
    std::vector<std::string> cells(80, " ");
    for (const auto& [column, text] : texts) {
        std::size_t pos = 0;
        for (int c = column; pos < text.size(); ++c) {
            std::size_t start = pos;
            cp437::decodeUtf8(text, pos);
            cells[c - 1] = text.substr(start, pos - start);
        }
    }
    std::string out;
    for (const std::string& cell : cells) out += cell;
    return out;
}

TEST(RecordForm, DrawsCaptionsAndSeparatorOnClearedRows) {
    AddressFileRig rig;
    fillScreen(rig.console, 'x', 0, 7);
    rig.console.setColours(7, 0);
    showRecordForm(rig.console);

    const std::string empty = blanks(80);
    const std::vector<std::string> expected = {
        rowWith({{4, "Vorname    :"}, {46, "Nachname   :"}}),
        empty,
        rowWith({{4, "Straße/H.Nr:"}}),
        empty,
        rowWith({{4, "PLZ        :"}, {46, "Ort        :"}}),
        empty,
        rowWith({{4, "Telefon :"}, {29, "Telex   :"}, {53, "Telefax :"}}),
        empty,
        rowWith({{3, repeat("═", 70)}}),
        rowWith({{4, "Bemerkung 1:"}}),
        rowWith({{4, "Bemerkung 2:"}}),
    };
    for (int r = 8; r <= 18; ++r) {
        EXPECT_EQ(rig.row(r), expected[r - 8]) << "row " << r;
        for (int c = 1; c <= 80; ++c) ASSERT_EQ(rig.colours(r, c), "7/0") << r << "," << c;
    }
    // Row 19 is not cleared: its caption stands over what was there.
    EXPECT_EQ(rig.row(19), "xxx" + std::string("Bemerkung 3:") + std::string(65, 'x'));
    EXPECT_EQ(rig.row(7), std::string(80, 'x'));
    EXPECT_EQ(rig.row(20), std::string(80, 'x'));
    EXPECT_EQ(rig.colours(7, 1), "0/7");
}

TEST(RecordForm, ClearsInTheColoursInForce) {
    AddressFileRig rig;
    rig.console.setColours(0, 7);
    showRecordForm(rig.console);
    EXPECT_EQ(rig.colours(9, 1), "0/7");
    EXPECT_EQ(rig.colours(8, 4), "0/7");
    EXPECT_EQ(rig.colours(20, 1), "7/0");  // outside the cleared rows
}

// The cells of one value band: the text, and 0 on 7 exactly over the band's columns.
struct Band {
    int row, first, last;
    std::string text;
};

void expectBands(const AddressFileRig& rig, const std::vector<Band>& bands) {
    for (const Band& band : bands) {
        SCOPED_TRACE("row " + std::to_string(band.row) + " from " + std::to_string(band.first));
        EXPECT_EQ(rig.text(band.row, band.first, band.last), band.text);
        EXPECT_EQ(rig.colours(band.row, band.first - 1), "7/0");
        for (int c = band.first; c <= band.last; ++c) EXPECT_EQ(rig.colours(band.row, c), "0/7");
        EXPECT_EQ(rig.colours(band.row, band.last + 1), "7/0");
    }
}

TEST(RecordForm, ValuesShowAsBandsOfTheirFullWidth) {
    const std::string street30 = "Lange Straße am Bahnhof 123 ab";
    ASSERT_EQ(cp437::fromUtf8(street30).size(), 30u);
    struct Case {
        const char* what;
        std::string record;
        std::vector<Band> bands;
    };
    const std::vector<Case> cases = {
        {"all blanks",
         addressRecord({}),
         {{8, 17, 31, blanks(15)},
          {8, 59, 73, blanks(15)},
          {10, 17, 46, blanks(30)},
          {12, 17, 20, blanks(4)},
          {12, 59, 73, blanks(15)},
          {14, 13, 24, blanks(12)},
          {14, 38, 49, blanks(12)},
          {14, 62, 73, blanks(12)},
          {17, 18, 77, blanks(60)},
          {18, 18, 77, blanks(60)},
          {19, 18, 77, blanks(60)}}},
        {"filled",
         addressRecord({"Jürgen", "Weiß", street30, "123", "Köln", "0221 12345", "8873", "0221 9",
                        "Kunde seit 1989", "", "letzte Zeile"}),
         {{8, 17, 31, "Jürgen" + blanks(9)},
          {8, 59, 73, "Weiß" + blanks(11)},
          {10, 17, 46, street30},
          {12, 17, 20, "123 "},
          {12, 59, 73, "Köln" + blanks(11)},
          {14, 13, 24, "0221 12345  "},
          {14, 38, 49, "8873" + blanks(8)},
          {14, 62, 73, "0221 9" + blanks(6)},
          {17, 18, 77, "Kunde seit 1989" + blanks(45)},
          {18, 18, 77, blanks(60)},
          {19, 18, 77, "letzte Zeile" + blanks(48)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AddressFileRig rig;
        rig.writeFile("KUNDEN.ETT", c.record);
        AddressFile file = AddressFile::open(rig.files, "KUNDEN.ETT");
        file.read(1);
        rig.console.setColours(7, 0);
        showRecordForm(rig.console);
        showRecordValues(rig.console, file);
        expectBands(rig, c.bands);
        EXPECT_EQ(rig.text(8, 4, 15), "Vorname    :");
        EXPECT_EQ(rig.console.attribute(), makeAttr(0, 7));
    }
}

// One field typed into the form, as the entry and the change mode both type it: over a band
// of the field's input width blanked in the colours in force, echoed as the line editor
// returned it; a text longer than the band is refused with a beep and "Eingabe zu lang".
TEST(RecordForm, TypingOneFieldEndsEmptyTooLongOrTaken) {
    struct Case {
        Field field;
        std::string keys;
        Typed ended;
        std::string text;
        std::string echo;  // over the input area
    };
    const std::string long51(51, 'r');
    const std::vector<Case> cases = {
        {Field::postCode, "\r", Typed::empty, "", blanks(4)},
        {Field::postCode, "  5300 \r", Typed::accepted, "5300", "5300"},
        {Field::postCode, "53000\r", Typed::tooLong, "53000", "5300"},  // the 5th digit lies past
        {Field::firstName, "Jürgen\r", Typed::accepted, "Jürgen", "Jürgen" + blanks(9)},
        {Field::remark1, long51 + "\r", Typed::tooLong, long51, long51.substr(0, 50)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        AddressFileRig rig;
        fillScreen(rig.console, 'x', 2, 0);
        rig.console.setColours(0, 7);
        rig.terminal.type(c.keys);
        const FieldSpec& place = specOf(c.field);
        std::string text = "old";
        EXPECT_EQ(typeField(rig.console, place, text), c.ended);
        EXPECT_EQ(cp437::toUtf8(text), c.text);
        const int last = place.valueColumn + place.inputWidth - 1;
        EXPECT_EQ(rig.text(place.valueRow, place.valueColumn, last), c.echo);
        EXPECT_EQ(rig.coloursOf(place.valueRow, place.valueColumn, last), "0/7");
        const bool refused = c.ended == Typed::tooLong;
        EXPECT_EQ(rig.terminal.beeps(), refused ? 1 : 0);
        const bool noticed = rig.terminal.pauses.size() == 1 &&
                             rig.terminal.pauses[0].text(15, 31, 45) == "Eingabe zu lang";
        EXPECT_EQ(noticed, refused);
    }
}

}  // namespace
}  // namespace kartolino
