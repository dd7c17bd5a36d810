// The exports of every contact program in fixtures/exchange, each with the same three invented
// contacts: Jürgen Möller (a five-digit post code, a mobile, an e-mail address, a note),
// Grace Hollis (the phone "+1-919-676-9515", too long for its field) and Möller Bau GmbH (an
// organisation alone). Read, mapped and fitted as the import does it.
#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "support/TempDirectory.h"
#include "tools/AddressFitting.h"
#include "tools/AddressRecords.h"
#include "tools/ExchangeFixtures.h"
#include "tools/ExporterColumns.h"
#include "tools/ToolRun.h"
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

std::vector<AddressText> expectedOf(const Case& c) {
    std::vector<AddressText> expected = {juergen, grace, firm};
    for (const Change& change : c.changes)
        expected[change.contact][indexOf(change.field)] = change.value;
    return expected;
}

TEST(ExchangeFixtures, EachExportFitsIntoTheRightFields) {
    for (const Case& c : cases) {
        const std::vector<AddressText> expected = expectedOf(c);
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

// The records, made in the test from the record layout.
std::string recordsOf(const std::vector<AddressText>& addresses) {
    std::string records;
    for (const AddressText& a : addresses) {
        std::array<const char*, fieldCount> fields{};
        for (std::size_t f = 0; f < fieldCount; ++f) fields[f] = a[f].c_str();
        records += kartolino::test::recordOf(fields);
    }
    return records;
}

// The tool on each export as a user runs it: with --fit the records byte for byte, without it a
// refusal that leaves the address file as it was, and a dry run that writes nothing and tells
// the first address as it would be stored.
TEST(ExchangeFixtures, TheImportStoresEachExportWithFitRefusesItWithoutAndADryRunWritesNothing) {
    const std::string tool = KARTOLINO_IMPORT_TOOL;
    const std::string before = kartolino::test::recordOf(
        {"Eva", "Maier", "Am Bach 1", "8000", "München", "", "", "", "", "", ""});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        kartolino::test::TempDirectory dir;
        dir.write(c.file, test::fixture(c.file));
        dir.write("KUNDEN.ETT", before);
        const std::set<std::string> names = dir.names();

        const kartolino::test::ToolRun strict =
            kartolino::test::runTool(tool, {"kunden", c.file}, dir.path);
        EXPECT_EQ(strict.status, 1);
        EXPECT_NE(strict.err.find("\"+1-919-676-9515\": has 15 characters, the field holds 12"),
                  std::string::npos)
            << strict.err;
        EXPECT_EQ(dir.read("KUNDEN.ETT"), before);

        for (const char* fit : {"", "--fit"}) {
            std::vector<std::string> arguments = {"kunden", c.file, "--dry-run"};
            if (*fit) arguments.push_back(fit);
            const kartolino::test::ToolRun dry =
                kartolino::test::runTool(tool, arguments, dir.path);
            EXPECT_EQ(dry.status, *fit ? 0 : 1) << dry.err;
            EXPECT_EQ(dir.names(), names);
            EXPECT_EQ(dir.read("KUNDEN.ETT"), before);
            if (*fit) {
                EXPECT_NE(dry.out.find("  record 2\n    first name  Jürgen\n    last name   "
                                       "Möller\n    street      Hauptstraße 5\n    city        "
                                       "50667 Köln\n"),
                          std::string::npos)
                    << dry.out;
                EXPECT_TRUE(dry.out.ends_with(
                    "3 addresses would be appended to KUNDEN.ETT, records 2 to 4\n"))
                    << dry.out;
            }
        }

        const kartolino::test::ToolRun fitted =
            kartolino::test::runTool(tool, {"kunden", c.file, "--fit"}, dir.path);
        EXPECT_EQ(fitted.status, 0) << fitted.err;
        EXPECT_TRUE(fitted.err.ends_with(
            "kartolino-import: 3 addresses appended to KUNDEN.ETT, records 2 to 4\n"))
            << fitted.err;
        EXPECT_EQ(dir.read("KUNDEN.ETT"), before + recordsOf(expectedOf(c)));
    }
}

// --address takes the address of that kind whole, where a contact has one.
TEST(ExchangeFixtures, AddressTakesTheNamedKindWhole) {
    const std::string tool = KARTOLINO_IMPORT_TOOL;
    kartolino::test::TempDirectory dir;
    dir.write("google.csv", test::fixture("google-older.csv"));
    const kartolino::test::ToolRun run = kartolino::test::runTool(
        tool, {"kunden", "google.csv", "--fit", "--address", "work"}, dir.path);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("line 2: Address 1 - Street \"Domkloster 4, 50667 Köln\": of 2 "
                           "addresses the work one is stored"),
              std::string::npos)
        << run.err;
    const std::string records = dir.read("KUNDEN.ETT");
    ASSERT_EQ(records.size(), 3u * addressRecordLength);
    EXPECT_EQ(records.substr(0, addressRecordLength),
              kartolino::test::recordOf({"Jürgen", "Möller", "Domkloster 4", "", "50667 Köln",
                                         "0221 123456", "", "",
                                         "E-Mail: juergen.moeller@example.de; Mobil: 0170 1234567",
                                         "Adresse 2: Hauptstraße 5, 50667 Köln", ""}));
    EXPECT_EQ(
        kartolino::test::runTool(tool, {"kunden", "google.csv", "--address", "holiday"}, dir.path)
            .status,
        2);
}

}  // namespace
}  // namespace kartolino::tools
