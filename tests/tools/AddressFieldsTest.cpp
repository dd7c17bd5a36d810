#include "tools/AddressFields.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/Cp437.h"
#include "tools/AddressRecords.h"
#include "tools/TextEncoding.h"

namespace kartolino::tools {
namespace {

using test::recordOf;

TEST(AddressFields, ColumnHeadingsNameFieldsInEnglishAndGerman) {
    const std::pair<const char*, std::optional<Field>> headings[] = {
        {"firstName", Field::firstName},
        {"Vorname", Field::firstName},
        {"FIRST NAME", Field::firstName},
        {"Nachname", Field::lastName},
        {"last_name", Field::lastName},
        {"Straße/H.Nr", Field::street},
        {"Strasse", Field::street},
        {"PLZ", Field::postCode},
        {"Postleitzahl", Field::postCode},
        {"Zip Code", Field::postCode},
        {"Ort", Field::city},
        {"Telefon", Field::phone},
        {"Telex", Field::telex},
        {"Telefax", Field::fax},
        {"Fax", Field::fax},
        {"Bemerkung 2", Field::remark2},
        {"remark3", Field::remark3},
        {"E-Mail", std::nullopt},
        {"", std::nullopt},
    };
    for (auto [heading, field] : headings) EXPECT_EQ(fieldOfColumnName(heading), field) << heading;
}

TEST(AddressFields, RecordsBecomeTextWithoutTheirFillingBlanks) {
    std::string record =
        recordOf({"Jörg", "Weiß", " Am Bach 1", "7000", "Stuttgart", "", "", "", "", "", "Ende"});
    std::optional<AddressText> text = textOfRecord(record);
    ASSERT_TRUE(text);
    EXPECT_EQ((*text)[indexOf(Field::lastName)], "Weiß");
    EXPECT_EQ((*text)[indexOf(Field::street)], " Am Bach 1") << "leading blanks stay";
    EXPECT_EQ((*text)[indexOf(Field::phone)], "");
    EXPECT_EQ((*text)[indexOf(Field::remark3)], "Ende");
    // A zero byte anywhere makes it no address; every other byte is a character, those below
    // 32 their glyphs, as the program shows them.
    for (std::size_t at : {0, 7, 8, 15, 200, 287, 288, 294}) {
        std::string damaged = record;
        damaged[at] = '\0';
        EXPECT_FALSE(textOfRecord(damaged)) << "byte " << at;
        for (char glyph : {' ', '\n', '\x15', '\x1f', '\x7f', '\x80', '\xe1', '\xff'}) {
            std::string other = record;
            other[at] = glyph;
            EXPECT_TRUE(textOfRecord(other)) << "byte " << at << ": " << int(glyph);
        }
    }
}

TEST(AddressFields, StoresValuesOrSaysWhatDoesNotFit) {
    AddressText values;
    values[indexOf(Field::firstName)] = "Jörg";
    values[indexOf(Field::lastName)] = "Weiß";
    values[indexOf(Field::street)] = "Am Bach 1\r\n2. Stock";
    values[indexOf(Field::city)] = "Neustadt an der Weinstraße";
    values[indexOf(Field::phone)] = "0711 ✓ 12";
    values[indexOf(Field::remark1)] = "trailing   ";
    for (bool cut : {false, true}) {
        std::string record(addressRecordLength, 'x');
        std::vector<FieldProblem> problems;
        storeRecord(values, cut, record, problems);
        ASSERT_EQ(problems.size(), 2u);
        EXPECT_EQ(describe(problems[0]),
                  std::string("city (Ort): \"Neustadt an der Weinstraße\" has 26 characters, the "
                              "field holds 15") +
                      (cut ? ": stored as \"Neustadt an der\"" : ""));
        EXPECT_EQ(
            describe(problems[1]),
            std::string("phone (Telefon): \"0711 ✓ 12\" holds \"✓\", which code page 437 lacks") +
                (cut ? ": stored as \"0711 ? 12\"" : ""));
        EXPECT_EQ(record, recordOf({"Jörg", "Weiß", "Am Bach 1 2. Stock", "", "Neustadt an der",
                                    "0711 ? 12", "", "", "trailing", "", ""}));
    }
}

// A value from someone else's file cannot steer the terminal that shows the message, nor flood it.
TEST(AddressFields, AValueThatDoesNotFitIsShownEscapedAndCut) {
    AddressText values;
    values[indexOf(Field::firstName)] = "\x1b[2J" + std::string(100, 'y');
    std::string record(addressRecordLength, ' ');
    std::vector<FieldProblem> problems;
    storeRecord(values, false, record, problems);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(describe(problems[0]), "firstName (Vorname): \"\\x1b[2J" + std::string(36, 'y') +
                                         "…\" holds \"\\x1b\", which code page 437 lacks; has 104 "
                                         "characters, the field holds 15");
}

// The glyphs of the bytes below 32 are stored as those bytes and read back as themselves, as
// the program stores and shows them typed; an ASCII control code is no character of a field.
TEST(AddressFields, GlyphsOfTheLowBytesAreStoredAsTheirBytes) {
    AddressText values;
    values[indexOf(Field::remark1)] = "§ 7 ¶ ☺♪⌂";
    std::string record(addressRecordLength, ' ');
    std::vector<FieldProblem> problems;
    storeRecord(values, false, record, problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(record.substr(115, 9), "\x15 7 \x14 \x01\x0d\x7f");
    std::optional<AddressText> back = textOfRecord(record);
    ASSERT_TRUE(back);
    EXPECT_EQ((*back)[indexOf(Field::remark1)], "§ 7 ¶ ☺♪⌂");

    values[indexOf(Field::remark1)] = "a\x01";
    problems.clear();
    storeRecord(values, false, record, problems);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].what.find("which code page 437 lacks"), std::string::npos);
}

TEST(TextEncoding, Windows1252AndUtf8) {
    EXPECT_EQ(windows1252ToUtf8("\x80 \xe4\xf6\xfc\xdf \x9f"), "€ äöüß Ÿ");
    EXPECT_TRUE(isValidUtf8("äöü €\xEF\xBF\xBD"));
    EXPECT_FALSE(isValidUtf8("\xe4"));
    EXPECT_FALSE(isValidUtf8("a\xc3"));
    for (const char* malformed : {"\xc1\x81", "\xe0\x80\x80", "\xed\xa0\x80", "\xf4\x90\x80\x80"})
        EXPECT_FALSE(isValidUtf8(malformed)) << "overlong, a surrogate, past U+10FFFF";
    auto decoded = [](TextDecoder& decoder, std::string_view text) -> std::optional<std::string> {
        std::string room;
        if (!decoder.decode(text, room)) return std::nullopt;
        return std::string(text);
    };
    TextDecoder decoder;
    EXPECT_EQ(decoded(decoder, "plain"), "plain");
    EXPECT_EQ(decoder.encoding(), TextDecoder::Encoding::undecided);
    EXPECT_EQ(decoded(decoder, "M\xfcller"), "Müller");
    EXPECT_EQ(decoded(decoder,
                      "Stra\xdf"
                      "e"),
              "Straße")
        << "decided once for the input";
    TextDecoder utf8;
    EXPECT_EQ(decoded(utf8, "Müller"), "Müller");
    EXPECT_EQ(decoded(utf8, "M\xfcller"), std::nullopt) << "an input that mixes encodings";
}

}  // namespace
}  // namespace kartolino::tools
