#include "tools/ExporterColumns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/ExchangeFixtures.h"

namespace kartolino::tools {
namespace {

using test::fixture;
using test::readCsv;

// What the map makes of a heading: the target's description, or "-" for a column left out.
std::string targetOf(const ColumnMap& map, std::string_view heading) {
    for (std::size_t i = 0; i < map.headings.size(); ++i) {
        if (map.headings[i] != heading) continue;
        return map.targets[i] ? describe(*map.targets[i]) : "-";
    }
    return "(no such heading)";
}

ColumnMap mapOf(std::initializer_list<const char*> headings) {
    const std::vector<std::string> row(headings.begin(), headings.end());
    return mapColumns(row);
}

TEST(ExporterColumns, TellsEachExporterByItsHeaderRowAndMapsItsColumns) {
    struct Case {
        const char* file;
        Exporter exporter;
        std::vector<std::pair<const char*, const char*>> targets;
    };
    const Case cases[] = {
        {"google-current.csv",
         Exporter::googleCurrent,
         {{"First Name", "given name"},
          {"Last Name", "family name"},
          {"Organization Name", "organisation"},
          {"E-mail 1 - Value", "e-mail 1"},
          {"Phone 2 - Label", "kind of phone 2"},
          {"Phone 2 - Value", "phone 2"},
          {"Address 1 - Street", "address 1: street"},
          {"Address 1 - Postal Code", "address 1: post code"},
          {"Address 1 - City", "address 1: city"},
          {"Address 1 - Country", "address 1: country"},
          {"Notes", "note"},
          {"Birthday", "-"},
          {"Website 1 - Value", "-"}}},
        {"google-older.csv",
         Exporter::googleOlder,
         {{"Given Name", "given name"},
          {"Family Name", "family name"},
          {"Phone 1 - Type", "kind of phone 1"},
          {"Address 2 - Type", "kind of address 2"},
          {"Address 2 - Street", "address 2: street"},
          {"Address 1 - Formatted", "address 1: as one text"},
          {"Organization 1 - Name", "organisation"},
          {"Location", "-"},
          {"Organization 1 - Location", "-"}}},
        {"outlook-english.csv",
         Exporter::outlookEnglish,
         {{"Company", "organisation"},
          {"Business Street", "work address: street"},
          {"Business Street 2", "work address: second street line"},
          {"Business Postal Code", "work address: post code"},
          {"Home City", "home address: city"},
          {"Other Street", "other address: street"},
          {"Home Phone", "phone (home)"},
          {"Primary Phone", "phone (preferred)"},
          {"Mobile Phone", "mobile"},
          {"Business Fax", "fax (work)"},
          {"Telex", "telex"},
          {"E-mail 2 Address", "e-mail"},
          {"Notes", "note"},
          {"Location", "-"},
          {"E-mail Display Name", "-"}}},
        {"outlook-german.csv",
         Exporter::outlookGerman,
         {{"Vorname", "given name"},
          {"Firma", "organisation"},
          {"Straße geschäftlich", "work address: street"},
          {"Postleitzahl geschäftlich", "work address: post code"},
          {"Ort geschäftlich", "work address: city"},
          {"Straße privat", "home address: street"},
          {"Ort privat", "home address: city"},
          {"Postleitzahl privat", "home address: post code"},
          {"Weiterer Ort", "other address: city"},
          {"Telefon geschäftlich", "phone (work)"},
          {"Telefon privat", "phone (home)"},
          {"Mobiltelefon", "mobile"},
          {"Fax geschäftlich", "fax (work)"},
          {"E-Mail-Adresse", "e-mail"},
          {"Notizen", "note"},
          {"Ort", "-"}}},
        {"thunderbird-english.csv",
         Exporter::thunderbirdEnglish,
         {{"Display Name", "full name"},
          {"Primary Email", "e-mail"},
          {"Work Phone", "phone (work)"},
          {"Fax Number", "fax"},
          {"Mobile Number", "mobile"},
          {"Home Address", "home address: street"},
          {"Home Address 2", "home address: second street line"},
          {"Home ZipCode", "home address: post code"},
          {"Work City", "work address: city"},
          {"Organization", "organisation"},
          {"Custom 1", "-"}}},
        {"thunderbird-german.csv",
         Exporter::thunderbirdGerman,
         {{"Anzeigename", "full name"},
          {"Primäre E-Mail-Adresse", "e-mail"},
          {"Tel. dienstlich", "phone (work)"},
          {"Tel. privat", "phone (home)"},
          {"Fax-Nummer", "fax"},
          {"Mobil-Tel.-Nr.", "mobile"},
          {"Privat: Adresse", "home address: street"},
          {"Privat: Ort", "home address: city"},
          {"Privat: PLZ", "home address: post code"},
          {"Dienstlich: PLZ", "work address: post code"},
          {"Organisation", "organisation"},
          {"Notizen", "note"}}},
        {"khard.csv",
         Exporter::khard,
         {{"Formatted name", "full name"},
          {"First name", "given name"},
          {"Organisation 1", "organisation"},
          {"Phone 2 - type", "kind of phone 2"},
          {"Email 1 - value", "e-mail 1"},
          {"Address 1 - Code", "address 1: post code"},
          {"Address 1 - Street", "address 1: street"},
          {"Note", "note"},
          {"Kind", "-"}}},
    };
    for (const Case& c : cases) {
        const ColumnMap map = mapColumns(readCsv(fixture(c.file)).headings);
        EXPECT_EQ(map.exporter, c.exporter) << c.file << ": " << exporterName(map.exporter);
        for (const auto& [heading, target] : c.targets)
            EXPECT_EQ(targetOf(map, heading), target) << c.file << ": " << heading;
    }
}

TEST(ExporterColumns, GermanOutlooksOrtIsAPlaceOfMeetingsButTheProgramsOwnOrtIsTheCity) {
    const ColumnMap outlook = mapOf({"Vorname", "Nachname", "Straße privat", "Postleitzahl privat",
                                     "Ort privat", "Ort", "Telex"});
    EXPECT_EQ(outlook.exporter, Exporter::outlookGerman);
    EXPECT_EQ(targetOf(outlook, "Ort"), "-");
    EXPECT_EQ(targetOf(outlook, "Ort privat"), "home address: city");
    ASSERT_EQ(outlook.leftOut.size(), 1u);
    EXPECT_EQ(outlook.leftOut[0].heading, "Ort");
    EXPECT_EQ(outlook.leftOut[0].column, 5u);
    EXPECT_EQ(outlook.leftOut[0].why, "Outlook's place of meetings, not a city");

    const ColumnMap own = mapOf({"Vorname", "Nachname", "Straße", "PLZ", "Ort", "Telefon", "Telex",
                                 "Telefax", "Bemerkung 1", "Bemerkung 2", "Bemerkung 3"});
    EXPECT_EQ(own.exporter, Exporter::own);
    EXPECT_EQ(targetOf(own, "Ort"), "address 1: city");
    EXPECT_EQ(targetOf(own, "Telex"), "telex");
    EXPECT_EQ(targetOf(own, "Bemerkung 3"), "remark 3");
    EXPECT_TRUE(own.leftOut.empty());
}

TEST(ExporterColumns, TheOwnLayoutTakesSpreadsheetSpellingsAndWinsTies) {
    // "First Name" and "Last Name" are Google's, Outlook's and Thunderbird's too.
    EXPECT_EQ(mapOf({"First Name", "Last Name"}).exporter, Exporter::own);
    const ColumnMap sheet = mapOf(
        {"Surname", "first", "Zip", "Town", "E-Mail", "Handy", "Firma", "Geburtstag", "Nachname"});
    EXPECT_EQ(sheet.exporter, Exporter::own);
    EXPECT_EQ(targetOf(sheet, "Surname"), "family name");
    EXPECT_EQ(targetOf(sheet, "Zip"), "address 1: post code");
    EXPECT_EQ(targetOf(sheet, "E-Mail"), "e-mail");
    EXPECT_EQ(targetOf(sheet, "Handy"), "mobile");
    EXPECT_EQ(targetOf(sheet, "Firma"), "organisation");
    EXPECT_EQ(targetOf(sheet, "Geburtstag"), "-");
    // "Nachname" names the last name, as "Surname" did before it: left out, and said why.
    EXPECT_EQ(targetOf(sheet, "Nachname"), "-");
    EXPECT_EQ(sheet.leftOut.back().why, "names what an earlier column names");
    EXPECT_TRUE(mapOf({"Geburtstag", "Hobby"}).usesNoColumn());
}

TEST(ExporterColumns, RowsGiveContactsWithTheKindsTheirLabelsName) {
    const ColumnMap map =
        mapOf({"First Name", "Last Name", "E-mail 1 - Label", "E-mail 1 - Value",
               "E-mail 2 - Label", "E-mail 2 - Value", "Phone 1 - Label", "Phone 1 - Value",
               "Phone 2 - Label", "Phone 2 - Value", "Address 1 - Label", "Address 1 - Street",
               "Address 1 - Postal Code", "Address 1 - City", "Address 2 - Street"});
    ASSERT_EQ(map.exporter, Exporter::googleCurrent);
    const std::vector<std::string_view> row = {
        "Jürgen", "Möller",       "Home",          "a@example.de",
        "* Work", "b@example.de", "Work Fax",      "0221 99 ::: 0221 98",
        "",       "0170 1",       "Work",          "Domkloster 4",
        "50667",  "Köln",         "Hauptstraße 5", "beyond"};
    Contact contact;
    contactOfRow(map, row, contact);
    EXPECT_EQ(contact.givenName.text, "Jürgen");
    EXPECT_EQ(contact.givenName.source, "First Name");
    // The preferred ("*") e-mail address first.
    ASSERT_EQ(contact.emails.size(), 2u);
    EXPECT_EQ(contact.emails[0].text, "b@example.de");
    EXPECT_EQ(contact.emails[1].text, "a@example.de");
    // Google's " ::: " joins two numbers of one label; an empty label is a voice number.
    ASSERT_EQ(contact.phones.size(), 3u);
    for (std::size_t i : {0u, 1u}) {
        EXPECT_EQ(contact.phones[i].kind, PhoneKind::fax);
        EXPECT_EQ(contact.phones[i].place, Place::work);
    }
    EXPECT_EQ(contact.phones[1].number.text, "0221 98");
    EXPECT_EQ(contact.phones[2].kind, PhoneKind::voice);
    EXPECT_EQ(contact.phones[2].place, Place::other);
    EXPECT_EQ(contact.phones[2].number.source, "Phone 2 - Value");
    // Street, post code and city of one group make one address; a group without a label is
    // of no kind.
    ASSERT_EQ(contact.addresses.size(), 2u);
    EXPECT_EQ(contact.addresses[0].place, Place::work);
    EXPECT_EQ(contact.addresses[0].postCode.text, "50667");
    EXPECT_EQ(contact.addresses[0].city.text, "Köln");
    EXPECT_EQ(contact.addresses[1].place, Place::other);
    EXPECT_EQ(contact.addresses[1].street.text, "Hauptstraße 5");
    // A field beyond the header row is kept for the report.
    ASSERT_EQ(contact.unplaced.size(), 1u);
    EXPECT_EQ(contact.unplaced[0].value.text, "beyond");

    // The room of the contact is used again: nothing of the row before stays.
    contactOfRow(map, std::vector<std::string_view>{"Grace"}, contact);
    EXPECT_EQ(contact.givenName.text, "Grace");
    EXPECT_TRUE(contact.familyName.empty());
    EXPECT_TRUE(contact.phones.empty() && contact.addresses.empty() && contact.unplaced.empty());
}

}  // namespace
}  // namespace kartolino::tools
