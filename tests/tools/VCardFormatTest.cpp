#include "tools/VCardFormat.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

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

AddressText addressOf(const std::string& card) {
    std::vector<VCard> cards = readCards(card);
    EXPECT_EQ(cards.size(), 1u);
    return cards.empty() ? AddressText{} : addressOfCard(cards.front()).text;
}

std::string fieldOf(const AddressText& a, Field f) {
    return a[indexOf(f)];
}

std::string card(const std::string& properties) {
    return "BEGIN:VCARD\r\nVERSION:4.0\r\n" + properties + "END:VCARD\r\n";
}

TEST(VCardFormat, UnfoldsAndUnescapesAsTheRfcExamplesShow) {
    // RFC 6350 3.2: a folded line; the blank after the line break belongs to the fold.
    AddressText a =
        addressOf(card("NOTE:This is a long description\r\n  that exists on a long line.\r\n"));
    EXPECT_EQ(fieldOf(a, Field::remark1), "This is a long description that exists on a long line.");
    // 3.4 and 6.2.1: an escaped comma in a text value.
    EXPECT_EQ(unescapeText("Mr. John Q. Public\\, Esq."), "Mr. John Q. Public, Esq.");
    // 6.2.2: the family name and the given name; additional names, prefixes and suffixes stay out.
    a = addressOf(card("N:Stevenson;John;Philip,Paul;Dr.;Jr.,M.D.,A.C.P.\r\n"));
    EXPECT_EQ(fieldOf(a, Field::lastName), "Stevenson");
    EXPECT_EQ(fieldOf(a, Field::firstName), "John");
    // 6.3.1: a parameter value in quotes holds colons, commas and escaped line breaks.
    a = addressOf(
        card("ADR;GEO=\"geo:12.3457,78.910\";LABEL=\"Mr. John Q. Public, Esq.\\nMail Drop: TNE "
             "QB\\n123 Main Street\\nAny Town, CA  91921-1234\\nU.S.A.\":;;123 Main Street;Any "
             "Town;CA;91921-1234;U.S.A.\r\n"));
    EXPECT_EQ(fieldOf(a, Field::street), "123 Main Street");
    EXPECT_EQ(fieldOf(a, Field::city), "Any Town");
    EXPECT_EQ(fieldOf(a, Field::postCode), "91921-1234");
}

TEST(VCardFormat, ReadsTheRfcsFullExampleWithSeveralTelephones) {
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
    std::vector<VCard> cards = readCards(author);
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(readCards(author, 5).front().properties.size(), cards.front().properties.size());
    CardAddress a = addressOfCard(cards.front());
    EXPECT_EQ(fieldOf(a.text, Field::firstName), "Simon");
    EXPECT_EQ(fieldOf(a.text, Field::lastName), "Perreault");
    EXPECT_EQ(fieldOf(a.text, Field::street), "2875 Laurier, Suite D2-630");
    EXPECT_EQ(fieldOf(a.text, Field::city), "Quebec");
    EXPECT_EQ(fieldOf(a.text, Field::postCode), "G1V 2M2");
    EXPECT_EQ(fieldOf(a.text, Field::phone), "+1-418-656-9254;ext=102") << "PREF=1 wins";
    EXPECT_EQ(a.leftOut, std::vector<std::string>{"TEL \"+1-418-262-6501\""});
}

TEST(VCardFormat, ReadsVersion3TypesPreferenceAndGroups) {
    const std::string doe =
        "BEGIN:VCARD\n"
        "VERSION:3.0\n"
        "N:Doe;John;;;\n"
        "FN:John Doe\n"
        "TEL;TYPE=WORK,VOICE:(111) 555-1212\n"
        "TEL;TYPE=WORK,FAX:(111) 555-1213\n"
        "TEL;TYPE=HOME;TYPE=PREF:(404) 555-1214\n"
        "item1.TEL;WORK;TLX:841234\n"
        "NOTE:one\\ntwo\\, three\\; four\\nfive\n"
        "END:VCARD\n";
    CardAddress a = addressOfCard(readCards(doe).front());
    EXPECT_EQ(fieldOf(a.text, Field::phone), "(404) 555-1214");
    EXPECT_EQ(fieldOf(a.text, Field::fax), "(111) 555-1213");
    EXPECT_EQ(fieldOf(a.text, Field::telex), "841234");
    EXPECT_EQ(fieldOf(a.text, Field::remark1), "one");
    EXPECT_EQ(fieldOf(a.text, Field::remark2), "two, three; four");
    EXPECT_EQ(fieldOf(a.text, Field::remark3), "five");
    EXPECT_EQ(a.leftOut, std::vector<std::string>{"TEL \"(111) 555-1212\""});
    // A card without N: the full name gives both names; Windows-1252 where it is no UTF-8.
    a = addressOfCard(
        readCards("BEGIN:VCARD\nVERSION:3.0\nFN:Hans M\xfcller\nEND:VCARD\n").front());
    EXPECT_EQ(fieldOf(a.text, Field::firstName), "Hans");
    EXPECT_EQ(fieldOf(a.text, Field::lastName), "Müller");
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

TEST(VCardFormat, RefusesACardWithoutItsEnd) {
    try {
        readCards(card("N:A;B\r\n") + "BEGIN:VCARD\r\nN:C;D\r\n");
        ADD_FAILURE() << "accepted";
    } catch (const VCardError& e) {
        EXPECT_EQ(e.number, 2);
    }
}

// No address holds a line or a card of more than a mebibyte: such a line is refused with its
// card and its line (where an unfolded line begins), as soon as the bytes held show it.
TEST(VCardFormat, RefusesALineOrACardLongerThanAnAddressCanHold) {
    const std::size_t most = longestInputRow;
    const std::string x(most, 'x');
    const std::string begin = "BEGIN:VCARD\r\nVERSION:4.0\r\n";
    std::string folded = "NOTE:";  // unfolded one byte too long
    for (std::size_t i = 0; i < most / 1000; ++i) folded += std::string(999, 'y') + "\r\n ";
    folded += std::string(most - 5 - most / 1000 * 999 + 1, 'z') + "\r\n";
    std::string many;
    while (many.size() <= 3 * most) many += "X-A:b\r\n";
    struct Case {
        std::string bytes;
        long card;  // 0: read
        std::string what = "";
    };
    const Case cases[] = {
        {card("N:A;B\r\n") + card("NOTE:" + x.substr(5) + "\r\n"), 0},  // just short enough
        {card("N:A;B\r\n") + card("NOTE:" + x.substr(4) + "\r\n"), 2,
         "line 7 is longer than 1 MiB, far more than an address holds"},
        {card("N:A;B\r\n") + begin + x + "x", 2, "line 7 is longer than 1 MiB"},  // no end
        {x + "x", 1, "line 1 is longer"},                                         // before any card
        {card("N:A;B\r\n") + begin + "N:C\r\n" + folded + "END:VCARD\r\n", 2, "line 8 is longer"},
        {begin + many + "END:VCARD\r\n", 1,
         "the card is longer than 2 MiB, far more than an address holds"},
        {many, 0},  // lines outside a card
    };
    for (const Case& c : cases) {
        for (std::size_t piece : {std::size_t{1} << 16, std::size_t{4093}}) {
            SCOPED_TRACE(testing::PrintToString(c.bytes.substr(0, 40)) + " in pieces of " +
                         std::to_string(piece));
            try {
                readCards(c.bytes, piece);
                EXPECT_EQ(c.card, 0) << "read";
            } catch (const VCardError& e) {
                EXPECT_EQ(e.number, c.card);
                EXPECT_TRUE(std::string(e.what()).starts_with(c.what)) << e.what();
            }
        }
    }
}

// A line without end is refused within a few mebibytes: its card and the line it begins on.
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
            EXPECT_EQ(e.number, start.empty() ? 1 : 2);
            EXPECT_TRUE(std::string(e.what()).starts_with(start.empty() ? "line 1 " : "line 6 "))
                << e.what();
        }
    }
}

// What a card holds that no field takes is named with its control characters escaped and cut.
TEST(VCardFormat, WhatIsLeftOutIsShownEscapedAndCut) {
    const CardAddress a =
        addressOfCard(readCards(card("N:A;B\r\nNOTE:1\\n2\\n3\\n\x1b]0;Titel\a" +
                                     std::string(100, 'y') + "\r\nTEL:1\r\nTEL:\x1b[2J\r\n"))
                          .front());
    EXPECT_EQ(a.leftOut, (std::vector<std::string>{
                             "TEL \"\\x1b[2J\"",
                             "NOTE line 4 \"\\x1b]0;Titel\\x07" + std::string(30, 'y') + "…\"",
                         }));
}

}  // namespace
}  // namespace kartolino::tools
