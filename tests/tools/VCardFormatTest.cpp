#include "tools/VCardFormat.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tools/AddressFitting.h"
#include "tools/VCardContact.h"
#include "tools/VCardEncoding.h"

namespace kartolino::tools {
namespace {

std::vector<VCard> readCards(const std::string& bytes, std::size_t piece = 0) {
    std::vector<VCard> cards;
    VCardReader reader([&](const VCard& card) { cards.push_back(card); });
    if (piece == 0) piece = bytes.size() + 1;
    for (std::size_t i = 0; i < bytes.size(); i += piece) reader.feed(bytes.substr(i, piece));
    reader.finish();
    return cards;
}

std::string card(const std::string& properties) {
    return "BEGIN:VCARD\r\nVERSION:4.0\r\n" + properties + "END:VCARD\r\n";
}

// The one card's properties of that name, as the reader gives them.
std::vector<VCardProperty> properties(const std::string& bytes, std::string_view name) {
    std::vector<VCard> cards = readCards(bytes);
    EXPECT_EQ(cards.size(), 1u);
    std::vector<VCardProperty> out;
    for (const VCard& c : cards)
        for (const VCardProperty& p : c.properties)
            if (p.name == name) out.push_back(p);
    return out;
}

std::string valueOf(const std::string& bytes, std::string_view name) {
    std::vector<VCardProperty> found = properties(bytes, name);
    EXPECT_EQ(found.size(), 1u) << name;
    return found.empty() ? std::string() : found.front().value;
}

// The address that the import makes of the one card.
AddressText addressOf(const std::string& bytes) {
    std::vector<VCard> cards = readCards(bytes);
    EXPECT_EQ(cards.size(), 1u);
    if (cards.empty()) return {};
    Contact contact;
    contactOfCard(cards.front(), contact);
    const FittedAddress fitted = fitContact(contact, {});
    for (const FitReport& r : fitted.reports)
        if (r.kind == FitReport::Kind::problem) ADD_FAILURE() << describe(r);
    return fitted.text;
}

TEST(VCardFormat, UnfoldsAndUnescapesAsTheRfcExamplesShow) {
    // RFC 6350 3.2: a folded line; the blank after the line break belongs to the fold.
    EXPECT_EQ(valueOf(card("NOTE:This is a long description\r\n  that exists on a long line.\r\n"),
                      "NOTE"),
              "This is a long description that exists on a long line.");
    // 3.4 and 6.2.1: an escaped comma in a text value.
    EXPECT_EQ(unescapeText("Mr. John Q. Public\\, Esq."), "Mr. John Q. Public, Esq.");
    // 6.2.2: the components of N, their list items joined.
    const std::string n = "Stevenson;John;Philip,Paul;Dr.;Jr.,M.D.,A.C.P.";
    EXPECT_EQ(component(n, 0, " "), "Stevenson");
    EXPECT_EQ(component(n, 2, " "), "Philip Paul");
    EXPECT_EQ(component(n, 4, ", "), "Jr., M.D., A.C.P.");
    // 6.3.1: a parameter value in quotes holds colons, semicolons, commas and escaped line
    // breaks; the value begins after the first colon outside quotes.
    const std::vector<VCardProperty> adr = properties(
        card("ADR;GEO=\"geo:12.3457,78.910\";LABEL=\"Mr. John Q. Public, Esq.\\nMail Drop: TNE "
             "QB\\n123 Main Street;Any Town, CA  91921-1234\\nU.S.A.\":;;123 Main Street;Any "
             "Town;CA;91921-1234;U.S.A.\r\n"),
        "ADR");
    ASSERT_EQ(adr.size(), 1u);
    EXPECT_EQ(adr[0].parameters,
              (VCardParameters{{"GEO", "geo:12.3457,78.910"},
                               {"LABEL",
                                "Mr. John Q. Public, Esq.\\nMail Drop: TNE QB\\n123 Main "
                                "Street;Any Town, CA  91921-1234\\nU.S.A."}}));
    EXPECT_EQ(component(adr[0].value, 3, " "), "Any Town");
    EXPECT_EQ(component(adr[0].value, 5, " "), "91921-1234");
}

TEST(VCardFormat, ReadsTheRfcsFullExampleInPiecesAsWhole) {
    // RFC 6350 section 8, the author's card.
    const std::string author =
        "BEGIN:VCARD\r\n"
        "VERSION:4.0\r\n"
        "FN:Simon Perreault\r\n"
        "N:Perreault;Simon;;;ing. jr,M.Sc.\r\n"
        "BDAY:--0203\r\n"
        "ANNIVERSARY:20090808T1430-0500\r\n"
        "GENDER:M\r\n"
        "LANG;PREF=1:fr\r\n"
        "LANG;PREF=2:en\r\n"
        "ORG;TYPE=work:Viagenie\r\n"
        "ADR;TYPE=work:;Suite D2-630;2875 Laurier;\r\n"
        " Quebec;QC;G1V 2M2;Canada\r\n"
        "TEL;VALUE=uri;TYPE=\"work,voice\";PREF=1:tel:+1-418-656-9254;ext=102\r\n"
        "TEL;VALUE=uri;TYPE=\"work,cell,voice,video,text\":tel:+1-418-262-6501\r\n"
        "EMAIL;TYPE=work:simon.perreault@viagenie.ca\r\n"
        "GEO;TYPE=work:geo:46.772673,-71.282945\r\n"
        "KEY;TYPE=work;VALUE=uri:\r\n"
        " http://www.viagenie.ca/simon.perreault/simon.asc\r\n"
        "TZ:-0500\r\n"
        "URL;TYPE=home:http://nomis80.org\r\n"
        "END:VCARD\r\n";
    const std::vector<VCard> cards = readCards(author);
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards.front().properties.size(), 17u);
    EXPECT_EQ(readCards(author, 5), cards);
    const std::vector<VCardProperty> tel = properties(author, "TEL");
    ASSERT_EQ(tel.size(), 2u);
    EXPECT_EQ(tel[0].parameters,
              (VCardParameters{{"VALUE", "uri"}, {"TYPE", "work,voice"}, {"PREF", "1"}}));
    EXPECT_EQ(tel[0].value, "tel:+1-418-656-9254;ext=102");
    EXPECT_EQ(valueOf(author, "ADR"), ";Suite D2-630;2875 Laurier;Quebec;QC;G1V 2M2;Canada");
}

TEST(VCardFormat, ReadsVersion3TypesGroupsAndWindows1252) {
    const std::string doe =
        "BEGIN:VCARD\n"
        "VERSION:3.0\n"
        "N:Doe;John;;;\n"
        "TEL;TYPE=HOME;TYPE=PREF:(404) 555-1214\n"
        "item1.TEL;WORK;TLX:841234\n"
        "END:VCARD\n";
    const std::vector<VCardProperty> tel = properties(doe, "TEL");
    ASSERT_EQ(tel.size(), 2u);
    EXPECT_EQ(tel[0].parameters, (VCardParameters{{"TYPE", "HOME"}, {"TYPE", "PREF"}}));
    EXPECT_EQ(tel[1].parameters, (VCardParameters{{"TYPE", "WORK"}, {"TYPE", "TLX"}}))
        << "the group is no part of the name, a bare parameter a TYPE";
    // Windows-1252 where the file is no UTF-8.
    EXPECT_EQ(valueOf("BEGIN:VCARD\nVERSION:3.0\nFN:Hans M\xfcller\nEND:VCARD\n", "FN"),
              "Hans Müller");
}

// Version 2.1 as phones and Outlook write it: a quoted-printable value goes on after a soft
// line break in the next line, whole (a blank at its start too); the lines of a BASE64 photo,
// indented or not, are passed over up to the blank line that ends it; a line that names its
// character set keeps its bytes for the value's decoding, so that one Latin-1 line does not
// make a UTF-8 file look mixed.
TEST(VCardFormat, ReadsVersion21QuotedPrintableBase64AndCharacterSets) {
    const std::string phone =
        "BEGIN:VCARD\r\n"
        "VERSION:2.1\r\n"
        "N;CHARSET=UTF-8:Müller;Jörg\r\n"
        "ADR;HOME;ENCODING=QUOTED-PRINTABLE:;;Hauptstra=C3=9Fe 5;K=\r\n"
        "=C3=B6ln;;50667\r\n"
        "NOTE;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:tr=E4gt=\r\n"
        " gern Hut\r\n"
        "PHOTO;ENCODING=BASE64;TYPE=JPEG:\r\n"
        " /9j/4AAQSkZJRgABAQEASABIAAD\r\n"
        "CgkICQkKDA8MCgsOCwkJDRENDg8Q==\r\n"
        "\r\n"
        "TEL;CELL:0170 1234567\r\n"
        "ORG;CHARSET=ISO-8859-1:M\xf6ller Bau\r\n"
        "END:VCARD\r\n";
    for (std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{7}}) {
        SCOPED_TRACE(piece);
        const std::vector<VCard> cards = readCards(phone, piece);
        ASSERT_EQ(cards.size(), 1u);
        std::vector<std::string> names;
        for (const VCardProperty& p : cards.front().properties) names.push_back(p.name);
        EXPECT_EQ(names,
                  (std::vector<std::string>{"VERSION", "N", "ADR", "NOTE", "PHOTO", "TEL", "ORG"}));
        Contact c;
        contactOfCard(cards.front(), c);
        EXPECT_EQ(c.familyName.text, "Müller");
        ASSERT_EQ(c.addresses.size(), 1u);
        EXPECT_EQ(c.addresses[0].street.text, "Hauptstraße 5");
        EXPECT_EQ(c.addresses[0].city.text, "Köln");
        ASSERT_EQ(c.notes.size(), 1u);
        EXPECT_EQ(c.notes[0].text, "trägt gern Hut");
        EXPECT_EQ(c.organisation.text, "Möller Bau");
        ASSERT_EQ(c.phones.size(), 1u);
        EXPECT_EQ(c.phones[0].number.text, "0170 1234567");
    }
}

TEST(VCardFormat, WritesFoldedCardsThatReadBackToTheSameAddress) {
    AddressText address;
    address[indexOf(Field::firstName)] = "Hans-Jürgen";
    address[indexOf(Field::lastName)] = "Müller; Söhne";
    address[indexOf(Field::street)] = "Straße 1, Hinterhaus \\ links";
    address[indexOf(Field::postCode)] = "7000";
    address[indexOf(Field::city)] = "Stuttgart";
    address[indexOf(Field::phone)] = "0711/123456";
    address[indexOf(Field::telex)] = "7212345 ab d";
    address[indexOf(Field::fax)] = "0711/123457";
    address[indexOf(Field::remark3)] = std::string(20, 'x') + "äöüß" + std::string(36, 'y');
    std::string out;
    appendVCard(out, address);
    EXPECT_EQ(out.substr(0, out.find("NOTE")),
              "BEGIN:VCARD\r\n"
              "VERSION:4.0\r\n"
              "FN:Hans-Jürgen Müller\\; Söhne\r\n"
              "N:Müller\\; Söhne;Hans-Jürgen;;;\r\n"
              "ADR:;;Straße 1\\, Hinterhaus \\\\ links;Stuttgart;;7000;\r\n"
              "TEL;VALUE=text;TYPE=voice:0711/123456\r\n"
              "TEL;VALUE=text;TYPE=fax:0711/123457\r\n"
              "TEL;VALUE=text;TYPE=x-telex:7212345 ab d\r\n");
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(line.size(), 76u) << line;  // 75 bytes and the CR
        EXPECT_TRUE(isValidUtf8(line)) << "a character split by the fold: " << line;
    }
    EXPECT_EQ(addressOf(out), address);
}

// A five-digit post code that the import wrote before the city goes back into ADR's post-code
// place; an address without names is a place whose FN, never empty, names no person.
TEST(VCardFormat, WritesFiveDigitPostCodesApartAndNoEmptyFullName) {
    struct Case {
        AddressText address;
        std::string fullName, adr;
    };
    auto with = [](std::initializer_list<std::pair<Field, const char*>> fields) {
        AddressText a;
        for (const auto& [f, value] : fields) a[indexOf(f)] = value;
        return a;
    };
    const Case cases[] = {
        {with({{Field::firstName, "Jürgen"},
               {Field::lastName, "Möller"},
               {Field::city, "50667 Köln"}}),
         "FN:Jürgen Möller\r\n", "ADR:;;;Köln;;50667;\r\n"},
        {with({{Field::street, "Hauptstraße 5"}, {Field::city, "50667 Köln"}}),
         "FN:Hauptstraße 5\\, 50667 Köln\r\nKIND:location\r\n",
         "ADR:;;Hauptstraße 5;Köln;;50667;\r\n"},
        {with({{Field::phone, "0221 123456"}, {Field::remark1, "Pförtner"}}),
         "FN:0221 123456\r\nKIND:location\r\n", ""},
        {with({{Field::remark2, "nur eine Bemerkung"}}),
         "FN:nur eine Bemerkung\r\nKIND:location\r\n", ""},
        {with({{Field::lastName, "Rhein"}, {Field::postCode, "5066"}, {Field::city, "50667 Köln"}}),
         "FN:Rhein\r\n", "ADR:;;;50667 Köln;;5066;\r\n"},  // a post code of its own: as it is
    };
    for (const Case& c : cases) {
        std::string out;
        appendVCard(out, c.address);
        SCOPED_TRACE(out);
        EXPECT_NE(out.find("VERSION:4.0\r\n" + c.fullName + "N:"), std::string::npos);
        if (!c.adr.empty()) {
            EXPECT_NE(out.find(c.adr), std::string::npos);
        }
        EXPECT_EQ(addressOf(out), c.address);
    }
    // Another program's place keeps its name.
    AddressText library =
        addressOf(card("KIND:location\r\nFN:Stadtbibliothek\r\n"
                       "ADR:;;Josef-Haubrich-Hof 1;Köln;;50676;\r\n"));
    EXPECT_EQ(library[indexOf(Field::lastName)], "Stadtbibliothek");
}

TEST(VCardFormat, RefusesACardWithoutItsEnd) {
    try {
        readCards(card("N:A;B\r\n") + "BEGIN:VCARD\r\nN:C;D\r\n");
        ADD_FAILURE() << "accepted";
    } catch (const VCardError& e) {
        EXPECT_EQ(e.at, VCardError::At::card);
        EXPECT_EQ(e.number, 2);
    }
}

// No address holds a line or a card of more than a mebibyte: a line is refused with its number
// (where an unfolded line begins), a card with its own, as soon as the bytes held show it.
TEST(VCardFormat, RefusesALineOrACardLongerThanAnAddressCanHold) {
    const std::size_t most = longestInputRow;
    const std::string x(most, 'x');
    const std::string begin = "BEGIN:VCARD\r\nVERSION:4.0\r\n";
    std::string folded = "NOTE:";  // unfolded one byte too long
    for (std::size_t i = 0; i < most / 1000; ++i) folded += std::string(999, 'y') + "\r\n ";
    folded += std::string(most - 5 - most / 1000 * 999 + 1, 'z') + "\r\n";
    std::string softBreaks = "NOTE;ENCODING=QUOTED-PRINTABLE:";  // joined too long
    for (std::size_t joined = softBreaks.size(); joined <= most; joined += 999)
        softBreaks += std::string(999, 'q') + "=\r\n";
    softBreaks += "end\r\n";
    std::string many;
    while (many.size() <= 3 * most) many += "X-A:b\r\n";
    const std::string longLine = "a line longer than 1 MiB, far more than an address holds";
    using At = VCardError::At;
    struct Case {
        std::string bytes;
        long number;  // 0: read
        At at = At::line;
        std::string what = "";
    };
    const Case cases[] = {
        {card("N:A;B\r\n") + card("NOTE:" + x.substr(5) + "\r\n"), 0},  // just short enough
        {card("N:A;B\r\n") + card("NOTE:" + x.substr(4) + "\r\n"), 7, At::line, longLine},
        {card("N:A;B\r\n") + begin + x + "x", 7, At::line, longLine},  // no end
        {x + "x", 1, At::line, longLine},                              // before any card
        {card("N:A;B\r\n") + begin + "N:C\r\n" + folded + "END:VCARD\r\n", 8, At::line, longLine},
        {begin + softBreaks + "END:VCARD\r\n", 3, At::line, longLine},
        {begin + many + "END:VCARD\r\n", 1, At::card,
         "the card is longer than 2 MiB, far more than an address holds"},
        {many, 0},  // lines outside a card
    };
    for (const Case& c : cases) {
        for (std::size_t piece : {std::size_t{1} << 16, std::size_t{4093}}) {
            SCOPED_TRACE(testing::PrintToString(c.bytes.substr(0, 40)) + " in pieces of " +
                         std::to_string(piece));
            try {
                readCards(c.bytes, piece);
                EXPECT_EQ(c.number, 0) << "read";
            } catch (const VCardError& e) {
                EXPECT_EQ(e.number, c.number);
                EXPECT_EQ(e.at, c.at);
                EXPECT_EQ(e.what(), c.what);
            }
        }
    }
}

// A line without end is refused within a few mebibytes, with the line it begins on.
TEST(VCardFormat, AnEndlessLineIsRefusedWithinAFewMebibytes) {
    const std::string starts[] = {"", card("N:A;B\r\n") + "BEGIN:VCARD\r\nNOTE:a\r\n "};
    for (const std::string& start : starts) {
        VCardReader reader([](const VCard&) {});
        const std::string more(1 << 16, '\0');
        std::size_t fed = 0;
        try {
            reader.feed(start);
            for (fed = start.size(); fed < 50u << 20; fed += more.size()) reader.feed(more);
            ADD_FAILURE() << "not refused";
        } catch (const VCardError& e) {
            EXPECT_LE(fed, 2 * longestInputRow);
            EXPECT_EQ(e.at, VCardError::At::line);
            EXPECT_EQ(e.number, start.empty() ? 1 : 6);
        }
    }
}

}  // namespace
}  // namespace kartolino::tools
