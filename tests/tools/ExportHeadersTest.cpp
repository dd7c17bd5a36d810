#include "tools/ExportHeaders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/AddressFitting.h"
#include "tools/ExporterColumns.h"

namespace kartolino::tools {
namespace {

TEST(ExportHeaders, GivesAFiveDigitPostCodeBackFromTheCity) {
    struct Case {
        const char *postCode, *city, *exportedPostCode, *exportedCity;
    };
    const Case cases[] = {
        {"", "50667 Köln", "50667", "Köln"},
        {"", "50667", "50667", ""},
        {"", "50667  Köln", "50667", " Köln"},  // one blank parts them, the other stays
        {"1010", "50667 Köln", "1010", "50667 Köln"},
        {"", "5066 Köln", "", "5066 Köln"},
        {"", "506677 Köln", "", "506677 Köln"},
        {"", "50667-Köln", "", "50667-Köln"},
        {"", "EC1A 9PN London", "", "EC1A 9PN London"},
        {"", "Köln", "", "Köln"},
    };
    for (const Case& c : cases) {
        const PostCodeAndCity out = postCodeAndCity(c.postCode, c.city);
        EXPECT_EQ(out.postCode, c.exportedPostCode) << c.city;
        EXPECT_EQ(out.city, c.exportedCity) << c.city;
    }
}

TEST(ExportHeaders, NamesTheHeadersThatEachProgramReadsBack) {
    using Headings = std::vector<std::string_view>;
    auto headings = [](ExportHeader h) {
        const auto span = exportHeadings(h);
        return Headings(span.begin(), span.end());
    };
    EXPECT_EQ(headings(ExportHeader::fieldNames),
              (Headings{"firstName", "lastName", "street", "postCode", "city", "phone", "telex",
                        "fax", "remark1", "remark2", "remark3"}));
    EXPECT_EQ(headings(ExportHeader::german),
              (Headings{"Vorname", "Nachname", "Straße", "PLZ", "Ort", "Telefon", "Telex",
                        "Telefax", "Bemerkung 1", "Bemerkung 2", "Bemerkung 3"}));
    EXPECT_EQ(headings(ExportHeader::outlook),
              (Headings{"First Name", "Last Name", "Home Street", "Home Postal Code", "Home City",
                        "Home Phone", "Telex", "Home Fax", "Notes"}));
    EXPECT_EQ(headings(ExportHeader::google),
              (Headings{"First Name", "Last Name", "Address 1 - Label", "Address 1 - Street",
                        "Address 1 - City", "Address 1 - Postal Code", "Phone 1 - Label",
                        "Phone 1 - Value", "Phone 2 - Label", "Phone 2 - Value", "Phone 3 - Label",
                        "Phone 3 - Value", "Notes"}));
    EXPECT_EQ(exportHeaderNamed("de"), ExportHeader::german);
    EXPECT_EQ(exportHeaderNamed("google"), ExportHeader::google);
    EXPECT_EQ(exportHeaderNamed("fr"), std::nullopt);

    const AddressText a = {"Jürgen", "Möller", "Hauptstraße 5", "", "50667 Köln", "0221 1",
                           "",       "0221 2", "eins",          "", "drei"};
    std::vector<std::string> row;
    exportRow(a, ExportHeader::google, row);
    EXPECT_EQ(row, (std::vector<std::string>{"Jürgen", "Möller", "Home", "Hauptstraße 5", "Köln",
                                             "50667", "Home", "0221 1", "Home Fax", "0221 2", "",
                                             "", "eins\n\ndrei"}));
    exportRow(a, ExportHeader::outlook, row);
    EXPECT_EQ(row.back(), "eins\r\n\r\ndrei");
    exportRow(a, ExportHeader::german, row);
    EXPECT_EQ(row[3], "50667");
    EXPECT_EQ(row[4], "Köln");
}

// What is exported with any of the headers and imported again is the same address, a city
// with the five-digit post code before it included.
TEST(ExportHeaders, ExportAndImportAgainGiveTheSameAddress) {
    const AddressText addresses[] = {
        {"Jürgen", "Möller", "Hauptstraße 5", "", "50667 Köln", "0221 123456", "841234 mbau",
         "0221 123457", "Kennt uns seit 1998", "", "Trägt gern Hut"},
        {"", "Möller Bau GmbH", "Industriestraße 12", "1010", "Wien", "", "", "01 5123457", "", "",
         ""},
        {"Grace", "Hollis", "", "", "27601", "", "", "", "", "zwei", ""},
        {"Ada", "", "Postweg 1", "", "", "", "", "", "", "", ""},
    };
    const std::pair<ExportHeader, Exporter> headers[] = {
        {ExportHeader::fieldNames, Exporter::own},
        {ExportHeader::german, Exporter::own},
        {ExportHeader::outlook, Exporter::outlookEnglish},
        {ExportHeader::google, Exporter::googleCurrent},
    };
    for (const auto& [header, exporter] : headers) {
        const auto span = exportHeadings(header);
        const std::vector<std::string> headings(span.begin(), span.end());
        const ColumnMap map = mapColumns(headings);
        EXPECT_EQ(map.exporter, exporter) << headings.front();
        EXPECT_TRUE(map.leftOut.empty()) << headings.front();
        for (const AddressText& address : addresses) {
            std::vector<std::string> row;
            exportRow(address, header, row);
            const std::vector<std::string_view> values(row.begin(), row.end());
            Contact contact;
            contactOfRow(map, values, contact);
            const FittedAddress fitted = fitContact(contact, {});
            EXPECT_EQ(fitted.text, address) << headings.front() << ": " << address[1];
            EXPECT_FALSE(fitted.refused()) << headings.front() << ": " << address[1];
        }
    }
}

}  // namespace
}  // namespace kartolino::tools
