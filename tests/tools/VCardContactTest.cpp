#include "tools/VCardContact.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/ExchangeFixtures.h"

namespace kartolino::tools {
namespace {

// The version 2.1 fixture: quoted-printable Latin-1 and UTF-8 with soft line breaks in the
// middle of words and before a blank, parameters without names, two BASE64 photos.
TEST(VCardContact, ReadsAVersion21CardAsPhonesAndOutlookWriteIt) {
    const std::vector<VCard> cards = test::readCards(test::fixture("vcard21.vcf"));
    ASSERT_EQ(cards.size(), 3u);
    std::vector<std::string_view> unused;
    Contact juergen;
    contactOfCard(cards[0], juergen, &unused);
    EXPECT_EQ(juergen.familyName.text, "Möller");
    EXPECT_EQ(juergen.givenName.text, "Jürgen");
    ASSERT_EQ(juergen.addresses.size(), 1u);
    EXPECT_EQ(juergen.addresses[0].place, Place::home);
    EXPECT_EQ(juergen.addresses[0].street.text, "Hauptstraße 5");
    EXPECT_EQ(juergen.addresses[0].city.text, "Köln");
    EXPECT_EQ(juergen.addresses[0].country.text, "Deutschland");
    ASSERT_EQ(juergen.notes.size(), 1u);
    EXPECT_EQ(juergen.notes[0].text, "Kennt uns seit 1998, trägt gern Hut, er ist oft unterwegs");
    ASSERT_EQ(juergen.phones.size(), 2u);
    EXPECT_EQ(juergen.phones[0].place, Place::home);
    EXPECT_EQ(juergen.phones[0].kind, PhoneKind::voice);
    EXPECT_EQ(juergen.phones[1].kind, PhoneKind::mobile);
    EXPECT_EQ(unused, std::vector<std::string_view>{"PHOTO"});
    // Nothing of the photo became a property of its own.
    EXPECT_EQ(cards[0].properties.size(), 9u);

    Contact firm;
    contactOfCard(cards[2], firm);
    EXPECT_EQ(firm.organisation.text, "Möller Bau GmbH");
    EXPECT_EQ(firm.fullName.text, "Möller Bau GmbH");
    ASSERT_EQ(firm.addresses.size(), 1u);
    EXPECT_EQ(firm.addresses[0].street.text, "Industriestraße 12");
    EXPECT_EQ(firm.addresses[0].city.text, "Wien");
    EXPECT_EQ(firm.addresses[0].country.text, "Österreich");
    ASSERT_EQ(firm.phones.size(), 2u);
    EXPECT_EQ(firm.phones[1].kind, PhoneKind::fax);
    EXPECT_EQ(firm.phones[1].place, Place::work);
    EXPECT_EQ(cards[2].properties.size(), 8u);
}

TEST(VCardContact, ReadsKindsAndPreferencesInEachVersionsSpelling) {
    const std::string card =
        "BEGIN:VCARD\r\nVERSION:3.0\r\n"
        "N:Hollis;Grace;Ann;Dr.;\r\n"
        "TEL;TYPE=work,voice:1\r\n"
        "TEL;type=CELL;type=pref:2\r\n"
        "TEL;TYPE=\"work,fax\";PREF=2;VALUE=uri:tel:3\r\n"
        "TEL;TYPE=x-telex:4\r\n"
        "EMAIL;TYPE=home:a@example\r\n"
        "EMAIL;PREF=1:b@example\r\n"
        "item1.ADR;type=WORK;type=pref:;;Oak Street 1;Raleigh;NC;27601;USA\r\n"
        "KIND:org\r\n"
        "NOTE;CHARSET=SHIFT_JIS;ENCODING=QUOTED-PRINTABLE:=93=63\r\n"
        "END:VCARD\r\n";
    const std::vector<VCard> cards = test::readCards(card);
    ASSERT_EQ(cards.size(), 1u);
    Contact c;
    contactOfCard(cards[0], c);
    EXPECT_EQ(c.additionalNames.text, "Ann");
    EXPECT_EQ(c.prefix.text, "Dr.");
    EXPECT_TRUE(c.isOrganisation);
    struct Expected {
        PhoneKind kind;
        Place place;
        int preference;
        const char* number;
    };
    const Expected phones[] = {{PhoneKind::voice, Place::work, 0, "1"},
                               {PhoneKind::mobile, Place::other, 1, "2"},
                               {PhoneKind::fax, Place::work, 2, "3"},
                               {PhoneKind::telex, Place::other, 0, "4"}};
    ASSERT_EQ(c.phones.size(), std::size(phones));
    for (std::size_t i = 0; i < c.phones.size(); ++i) {
        EXPECT_EQ(c.phones[i].kind, phones[i].kind) << i;
        EXPECT_EQ(c.phones[i].place, phones[i].place) << i;
        EXPECT_EQ(c.phones[i].preference, phones[i].preference) << i;
        EXPECT_EQ(c.phones[i].number.text, phones[i].number) << i;
    }
    ASSERT_EQ(c.emails.size(), 2u);
    EXPECT_EQ(c.emails[0].text, "b@example");  // PREF=1 first
    ASSERT_EQ(c.addresses.size(), 1u);
    EXPECT_EQ(c.addresses[0].preference, 1);
    EXPECT_EQ(c.addresses[0].region.text, "NC");
    // The note in a set that is not read is kept for the report.
    ASSERT_EQ(c.unplaced.size(), 1u);
    EXPECT_EQ(c.unplaced[0].value.source, "NOTE");
    EXPECT_EQ(c.unplaced[0].why, "is in the character set SHIFT_JIS, which is not read");
}

}  // namespace
}  // namespace kartolino::tools
