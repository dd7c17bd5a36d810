// The exports of every contact program in fixtures/exchange, each with the same three invented
// contacts: Jürgen Möller (a five-digit post code, a mobile, an e-mail address, a note),
// Grace Hollis (the phone "+1-919-676-9515", too long for its field) and Möller Bau GmbH (an
// organisation alone). Read, mapped and fitted as the import does it.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "tools/AddressFitting.h"
#include "tools/ExchangeFixtures.h"
#include "tools/ExporterColumns.h"
#include "tools/VCardContact.h"

namespace kartolino::tools {
namespace {

std::vector<Contact> contactsOf(const std::string& file) {
    const std::string bytes = test::fixture(file);
    std::vector<Contact> contacts;
    if (file.ends_with(".vcf")) {
        // The contacts view the cards' property names: the cards stay for the test's length.
        static std::deque<std::vector<VCard>> cards;
        cards.push_back(test::readCards(bytes));
        for (const VCard& card : cards.back()) contactOfCard(card, contacts.emplace_back());
        return contacts;
    }
    static std::deque<ColumnMap> maps;  // the sources of the contacts view their headings
    const test::CsvTable table = test::readCsv(bytes);
    maps.push_back(mapColumns(table.headings));
    for (const std::vector<std::string>& row : table.rows) {
        const std::vector<std::string_view> values(row.begin(), row.end());
        contactOfRow(maps.back(), values, contacts.emplace_back());
    }
    return contacts;
}

const AddressText juergen = {"Jürgen",
                             "Möller",
                             "Hauptstraße 5",
                             "",
                             "50667 Köln",
                             "0221 123456",
                             "",
                             "",
                             "Kennt uns seit 1998",
                             "E-Mail: juergen.moeller@example.de; Mobil: 0170 1234567",
                             "Land: Deutschland"};
const AddressText grace = {"Grace",
                           "Hollis",
                           "4001 Oak Street",
                           "",
                           "27601 Raleigh",
                           "",
                           "",
                           "",
                           "Telefon: +1-919-676-9515; E-Mail: grace@hollis.example",
                           "Firma: Hollis Research; Land: NC, USA",
                           ""};
const AddressText firm = {"",
                          "Möller Bau GmbH",
                          "Industriestraße 12",
                          "1010",
                          "Wien",
                          "01 5123456",
                          "",
                          "01 5123457",
                          "",
                          "",
                          ""};

struct Change {
    std::size_t contact;  // 0 Jürgen, 1 Grace, 2 the firm
    Field field;
    const char* value;
};

struct Case {
    const char* file;
    std::vector<Change> changes;  // where this export differs from the others
    const char* longPhoneSource;  // Grace's phone's column or property
    bool firmHasCountry;          // which has no field: without --fit it is refused
};

const Case cases[] = {
    {"google-current.csv", {}, "Phone 1 - Value", false},
    {"google-older.csv",
     {// The home address of two; no note.
      {0, Field::remark1, "E-Mail: juergen.moeller@example.de; Mobil: 0170 1234567"},
      {0, Field::remark2, "Adresse 2: Domkloster 4, 50667 Köln"},
      {0, Field::remark3, ""}},
     "Phone 1 - Value",
     false},
    {"outlook-english.csv",
     {{1, Field::street, "4001 Oak Street, Suite 200"},
      {1, Field::remark2, "Firma: Hollis Research; Land: NC, United States of America"},
      {2, Field::telex, "841234 mbau"}},
     "Business Phone",
     false},
    {"outlook-german.csv",
     {// A note of two lines; then there is no room for the country.
      {0, Field::remark2, "Trägt gern Hut"},
      {0, Field::remark3, "E-Mail: juergen.moeller@example.de; Mobil: 0170 1234567"},
      {1, Field::remark2, "Firma: Hollis Research"},
      {1, Field::remark3, "Land: NC, Vereinigte Staaten von Amerika"}},
     "Telefon geschäftlich",
     false},
    {"thunderbird-english.csv", {{0, Field::remark3, "Land: Germany"}}, "Work Phone", false},
    {"thunderbird-german.csv", {}, "Tel. dienstlich", false},
    {"khard.csv", {}, "Phone 1 - value", false},
    {"apple-icloud.vcf",
     {// The mobile number is the preferred one.
      {0, Field::phone, "0170 1234567"},
      {0, Field::remark2, "E-Mail: juergen.moeller@example.de; Land: Deutschland"},
      {0, Field::remark3, "Telefon privat: 0221 123456"},
      {2, Field::remark1, "Land: Österreich"}},
     "TEL",
     true},
    {"vcard40.vcf",
     {{0, Field::phone, "0221-123456"},
      {0, Field::remark1, "Kennt uns seit 1998, trägt gern Hut"},
      {0, Field::remark2, "E-Mail: juergen.moeller@example.de; Mobil: 0170-1234567"},
      {1, Field::street, "4001 Oak Street, Suite 200"},
      {2, Field::phone, "01-5123456"},
      {2, Field::fax, "01-5123457"},
      {2, Field::remark1, "Land: Österreich"}},
     "TEL",
     true},
    {"vcard21.vcf",
     {{0, Field::remark1, "Kennt uns seit 1998, trägt gern Hut, er ist oft unterwegs"},
      {2, Field::remark1, "Land: Österreich"}},
     "TEL",
     true},
};

TEST(ExchangeFixtures, EachExportFitsIntoTheRightFields) {
    for (const Case& c : cases) {
        std::vector<AddressText> expected = {juergen, grace, firm};
        for (const Change& change : c.changes)
            expected[change.contact][indexOf(change.field)] = change.value;
        const std::vector<Contact> contacts = contactsOf(c.file);
        ASSERT_EQ(contacts.size(), expected.size()) << c.file;
        for (std::size_t i = 0; i < contacts.size(); ++i) {
            const FittedAddress fitted = fitContact(contacts[i], {true, {}});
            EXPECT_FALSE(fitted.refused()) << c.file << " " << i;
            EXPECT_FALSE(fitted.skipped) << c.file << " " << i;
            for (std::size_t f = 0; f < fieldCount; ++f) {
                EXPECT_EQ(fitted.text[f], expected[i][f])
                    << c.file << ", contact " << i << ", " << fieldName(static_cast<Field>(f + 1));
            }
        }
    }
}

TEST(ExchangeFixtures, WithoutFitOnlyWhatFitsWhollyIsTaken) {
    for (const Case& c : cases) {
        const std::vector<Contact> contacts = contactsOf(c.file);
        ASSERT_EQ(contacts.size(), 3u) << c.file;
        // Jürgen's e-mail address has no field.
        EXPECT_TRUE(fitContact(contacts[0], {}).refused()) << c.file;
        // Grace's phone is named with the column or property it came from.
        const FittedAddress second = fitContact(contacts[1], {});
        EXPECT_TRUE(second.refused()) << c.file;
        bool named = false;
        for (const FitReport& r : second.reports) {
            named = named || (r.kind == FitReport::Kind::problem && r.source == c.longPhoneSource &&
                              r.value == "+1-919-676-9515" && r.field == Field::phone);
        }
        EXPECT_TRUE(named) << c.file;
        // The firm fits wholly where it has no country; then it is what --fit makes of it.
        const FittedAddress firmStrict = fitContact(contacts[2], {});
        EXPECT_EQ(firmStrict.refused(), c.firmHasCountry) << c.file;
        if (!c.firmHasCountry) {
            EXPECT_EQ(firmStrict.text, fitContact(contacts[2], {true, {}}).text) << c.file;
        }
    }
}

}  // namespace
}  // namespace kartolino::tools
