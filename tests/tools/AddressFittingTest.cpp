#include "tools/AddressFitting.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/AddressRecord.h"

namespace kartolino::tools {
namespace {

using Kind = FitReport::Kind;

ContactValue value(std::string text, std::string_view source = "column") {
    return {std::move(text), source};
}

Contact person(std::string given, std::string family) {
    Contact c;
    c.givenName = value(std::move(given), "First Name");
    c.familyName = value(std::move(family), "Last Name");
    return c;
}

PostalAddress address(Place place, std::string street, std::string postCode, std::string city,
                      int preference = 0) {
    PostalAddress a;
    a.place = place;
    a.preference = preference;
    a.street = value(std::move(street), "Street");
    a.postCode = value(std::move(postCode), "Postal Code");
    a.city = value(std::move(city), "City");
    return a;
}

Phone phone(PhoneKind kind, Place place, std::string number, int preference = 0) {
    return {kind, place, preference, value(std::move(number), "Phone")};
}

std::string field(const FittedAddress& f, Field which) {
    return f.text[indexOf(which)];
}

// What fits must go into a record of the address file as it is, without a problem.
void expectStorable(const FittedAddress& fitted) {
    std::array<char, addressRecordLength> record{};
    std::vector<FieldProblem> problems;
    storeRecord(fitted.text, false, record, problems);
    for (const FieldProblem& p : problems) ADD_FAILURE() << describe(p);
}

std::vector<std::string> described(const FittedAddress& fitted, Kind kind) {
    std::vector<std::string> out;
    for (const FitReport& r : fitted.reports)
        if (r.kind == kind) out.push_back(describe(r));
    return out;
}

const FitOptions strict{false, {}}, fitting{true, {}};

TEST(AddressFitting, WritesALongPostCodeBeforeTheCityWithOrWithoutFit) {
    struct Case {
        std::string postCode, city;
        bool fit;
        std::string storedPostCode, storedCity, remark1;
        bool refused;
    };
    const Case cases[] = {
        {"50667", "Köln", false, "", "50667 Köln", "", false},
        {"50667", "Köln", true, "", "50667 Köln", "", false},
        {"EC1A 9PN", "London", false, "", "EC1A 9PN London", "", false},  // 15: just fits
        {"1010", "Wien", false, "1010", "Wien", "", false},
        {"50667", "", false, "", "50667", "", false},
        // "41061 Mönchengladbach" has 21 characters.
        {"41061", "Mönchengladbach", false, "", "Mönchengladbach", "", true},
        {"41061", "Mönchengladbach", true, "", "Mönchengladbach", "PLZ: 41061", false},
    };
    for (const Case& c : cases) {
        Contact contact = person("Jürgen", "Möller");
        contact.addresses.push_back(address(Place::home, "Hauptstraße 5", c.postCode, c.city));
        const FittedAddress f = fitContact(contact, {c.fit, {}});
        const std::string where = c.postCode + " " + c.city + (c.fit ? " (fit)" : "");
        EXPECT_EQ(field(f, Field::postCode), c.storedPostCode) << where;
        EXPECT_EQ(field(f, Field::city), c.storedCity) << where;
        EXPECT_EQ(field(f, Field::remark1), c.remark1) << where;
        EXPECT_EQ(f.refused(), c.refused) << where;
        if (!c.refused) expectStorable(f);
    }
}

// Names, street and city too long or with a character the code page lacks, the preferred
// phone number too long for its field, an e-mail address.
Contact hardToFit() {
    Contact c = person("Łukasz", "Schwarzenberger-Lindenau");
    c.addresses.push_back(
        address(Place::home, "Bürgermeister-Smidt-Straße 102a", "", "Neustadt an der Weinstraße"));
    c.phones.push_back(phone(PhoneKind::voice, Place::work, "+1-919-676-9515", 1));
    c.phones.push_back(phone(PhoneKind::voice, Place::home, "0421 12345"));
    c.emails.push_back(value("l@example.pl", "E-mail 1 - Value"));
    return c;
}

TEST(AddressFitting, WithoutFitEveryValueThatDoesNotFitIsAProblemNamedWithItsColumn) {
    const FittedAddress f = fitContact(hardToFit(), strict);
    EXPECT_TRUE(f.refused());
    EXPECT_EQ(described(f, Kind::problem),
              (std::vector<std::string>{
                  "First Name \"Łukasz\": holds \"Ł\", which code page 437 lacks",
                  "Last Name \"Schwarzenberger-Lindenau\": has 24 characters, the field holds 15",
                  "Street \"Bürgermeister-Smidt-Straße 102a\": has 31 characters, the field holds "
                  "30",
                  "City \"Neustadt an der Weinstraße\": has 26 characters, the field holds 15",
                  "Phone \"+1-919-676-9515\": has 15 characters, the field holds 12",
                  "E-mail 1 - Value \"l@example.pl\": has no field of its own",
                  "Phone \"0421 12345\": is a further telephone",
              }));
}

TEST(AddressFittingFit, NeverCutsANumberAndCutsTextAtAWord) {
    const FittedAddress f = fitContact(hardToFit(), fitting);
    EXPECT_FALSE(f.refused());
    const AddressText expected = {
        "?ukasz",
        "Schwarzenberger",                // before the hyphen
        "Bürgermeister-Smidt-Str. 102a",  // "Str." rather than a cut
        "",
        "Neustadt an der",  // before the blank
        "0421 12345",       // the next number, as the preferred one does not fit
        "",
        "",
        "Telefon: +1-919-676-9515; E-Mail: l@example.pl",
        "",
        "",
    };
    EXPECT_EQ(f.text, expected);
    expectStorable(f);
    EXPECT_EQ(described(f, Kind::cut),
              (std::vector<std::string>{
                  "First Name \"Łukasz\": holds \"Ł\", which code page 437 lacks: stored as "
                  "\"?ukasz\"",
                  "Last Name \"Schwarzenberger-Lindenau\": has 24 characters, the field holds 15: "
                  "stored as \"Schwarzenberger\"",
                  "Street \"Bürgermeister-Smidt-Straße 102a\": has 31 characters, the field holds "
                  "30: stored as \"Bürgermeister-Smidt-Str. 102a\"",
                  "City \"Neustadt an der Weinstraße\": has 26 characters, the field holds 15: "
                  "stored as \"Neustadt an der\"",
              }));
    EXPECT_EQ(
        described(f, Kind::moved),
        (std::vector<std::string>{
            "Phone \"+1-919-676-9515\": has 15 characters, the field holds 12: moved to "
            "remark 1 as \"Telefon: +1-919-676-9515\"",
            "E-mail 1 - Value \"l@example.pl\": has no field of its own: moved to remark 1 as "
            "\"E-Mail: l@example.pl\"",
        }));

    // A word boundary that would keep less than half of the field is no place to cut.
    Contact blank = person("A Maximilianalexander", "Möller");
    EXPECT_EQ(field(fitContact(blank, fitting), Field::firstName), "A Maximilianale");
}

TEST(AddressFitting, TakesOneAddressWholeByTheOptionThePreferenceOrItsKind) {
    struct Case {
        std::optional<Place> first;
        std::size_t preferred;  // the index of the address with PREF, 3 for none
        std::string street, city, remark1;
    };
    const Case cases[] = {
        {{},
         3,
         "Hauptstraße 5",
         "10115 Berlin",
         "Adresse 2: Domkloster 4, 50667 Köln; Adresse 3: Postweg 1"},
        {Place::work, 3, "Domkloster 4", "50667 Köln",
         "Adresse 2: Hauptstraße 5, 10115 Berlin; Adresse 3: Postweg 1"},
        {{}, 2, "Postweg 1", "", "Adresse 2: Domkloster 4, 50667 Köln"},
        {Place::work, 2, "Domkloster 4", "50667 Köln",
         "Adresse 2: Hauptstraße 5, 10115 Berlin; Adresse 3: Postweg 1"},
    };
    for (const Case& c : cases) {
        Contact contact = person("Jürgen", "Möller");
        contact.addresses = {address(Place::work, "Domkloster 4", "50667", "Köln"),
                             address(Place::home, "Hauptstraße 5", "10115", "Berlin"),
                             address(Place::other, "Postweg 1", "", "")};
        if (c.preferred < 3) contact.addresses[c.preferred].preference = 1;
        const FittedAddress f = fitContact(contact, {true, c.first});
        EXPECT_EQ(field(f, Field::street), c.street) << c.street;
        EXPECT_EQ(field(f, Field::city), c.city) << c.street;
        EXPECT_EQ(field(f, Field::remark1).substr(0, c.remark1.size()), c.remark1) << c.street;
        ASSERT_FALSE(f.reports.empty());
        EXPECT_EQ(f.reports.front().kind, Kind::addressTaken);
    }
    Contact one = person("Jürgen", "Möller");
    one.addresses = {address(Place::work, "Domkloster 4", "50667", "Köln")};
    EXPECT_TRUE(described(fitContact(one, strict), Kind::addressTaken).empty());
}

TEST(AddressFitting, ChoosesPhoneAndFaxByPreferenceThenByTheKindOfTheAddressTaken) {
    struct Case {
        Place addressPlace;
        int mobilePreference;
        std::string phone, fax, remark1;
    };
    const Case cases[] = {
        {Place::home, 0, "0221 1", "0221 5", "Mobil: 0170 3; Telefon geschäftlich: 0221 2"},
        {Place::work, 0, "0221 2", "0221 4", "Mobil: 0170 3; Telefon privat: 0221 1"},
        {Place::home, 1, "0170 3", "0221 5", "Telefon privat: 0221 1"},
    };
    for (const Case& c : cases) {
        Contact contact = person("Jürgen", "Möller");
        contact.addresses = {address(c.addressPlace, "Domkloster 4", "", "Köln")};
        contact.phones = {phone(PhoneKind::voice, Place::home, "0221 1"),
                          phone(PhoneKind::voice, Place::work, "0221 2"),
                          phone(PhoneKind::mobile, Place::other, "0170 3", c.mobilePreference),
                          phone(PhoneKind::fax, Place::work, "0221 4"),
                          phone(PhoneKind::fax, Place::home, "0221 5"),
                          phone(PhoneKind::telex, Place::other, "841234 mbau"),
                          phone(PhoneKind::voice, Place::home, "0221 1")};  // twice: one
        const FittedAddress f = fitContact(contact, fitting);
        EXPECT_EQ(field(f, Field::phone), c.phone) << c.phone;
        EXPECT_EQ(field(f, Field::fax), c.fax) << c.phone;
        EXPECT_EQ(field(f, Field::telex), "841234 mbau") << c.phone;
        EXPECT_EQ(field(f, Field::remark1).substr(0, c.remark1.size()), c.remark1) << c.phone;
        expectStorable(f);
    }
    // One line that is both the phone and the fax gives both fields.
    Contact oneLine = person("Jürgen", "Möller");
    oneLine.phones = {phone(PhoneKind::voice, Place::home, "0221 1"),
                      phone(PhoneKind::fax, Place::home, "0221 1")};
    const FittedAddress both = fitContact(oneLine, strict);
    EXPECT_EQ(field(both, Field::phone), "0221 1");
    EXPECT_EQ(field(both, Field::fax), "0221 1");
    EXPECT_FALSE(both.refused());
    // A mobile number is the phone where there is no other.
    Contact mobileOnly = person("Jürgen", "Möller");
    mobileOnly.phones = {phone(PhoneKind::mobile, Place::other, "0170 3"),
                         phone(PhoneKind::pager, Place::other, "0190 4")};
    const FittedAddress f = fitContact(mobileOnly, fitting);
    EXPECT_EQ(field(f, Field::phone), "0170 3");
    EXPECT_EQ(field(f, Field::remark1), "Pager: 0190 4");
}

TEST(AddressFitting, AnOrganisationWithoutANameIsTheLastName) {
    struct Case {
        std::string fullName, organisation;
        bool isOrganisation;
        std::string first, last, remark1;
    };
    const Case cases[] = {
        {"", "Möller Bau GmbH", false, "", "Möller Bau GmbH", ""},
        {"Möller Bau GmbH", "Möller Bau GmbH", false, "", "Möller Bau GmbH", ""},
        {"Bau & Co", "Möller Bau GmbH", true, "", "Möller Bau GmbH", ""},
        // A person's card without N: the full name's last word is the last name.
        {"Jürgen Möller", "Möller Bau GmbH", false, "Jürgen", "Möller", "Firma: Möller Bau GmbH"},
    };
    for (const Case& c : cases) {
        Contact contact;
        contact.fullName = value(c.fullName, "FN");
        contact.organisation = value(c.organisation, "ORG");
        contact.isOrganisation = c.isOrganisation;
        for (const FitOptions& options : {strict, fitting}) {
            const FittedAddress f = fitContact(contact, options);
            EXPECT_EQ(field(f, Field::firstName), c.first) << c.fullName;
            EXPECT_EQ(field(f, Field::lastName), c.last) << c.fullName;
            if (options.fit) {
                EXPECT_EQ(field(f, Field::remark1), c.remark1) << c.fullName;
            }
            EXPECT_EQ(f.refused(), !options.fit && !c.remark1.empty()) << c.fullName;
        }
    }
}

TEST(AddressFitting, SkipsAContactWithNothingToStore) {
    Contact middleName;
    middleName.additionalNames = value("Quirin", "Middle Name");
    Contact emailOnly;
    emailOnly.emails = {value("a@example.de", "E-mail 1 - Value")};
    for (const FitOptions& options : {strict, fitting}) {
        EXPECT_TRUE(fitContact(Contact{}, options).skipped);
        const FittedAddress f = fitContact(middleName, options);
        EXPECT_TRUE(f.skipped);
        EXPECT_EQ(described(f, Kind::skipped),
                  std::vector<std::string>{"nothing to store: skipped"});
    }
    // Without a field of its own an e-mail address is a problem; with --fit it is stored.
    EXPECT_TRUE(fitContact(emailOnly, strict).refused());
    const FittedAddress f = fitContact(emailOnly, fitting);
    EXPECT_FALSE(f.skipped);
    EXPECT_EQ(field(f, Field::remark1), "E-Mail: a@example.de");
}

TEST(AddressFitting, NotesFillTheRemarksALineEachAroundTheProgramsOwnRemarks) {
    Contact c = person("Jürgen", "Möller");
    c.notes = {value("eins\r\n\r\ndrei", "Notes")};
    c.emails = {value("a@example.de")};
    FittedAddress f = fitContact(c, fitting);
    EXPECT_EQ(field(f, Field::remark1), "eins");
    EXPECT_EQ(field(f, Field::remark2), "E-Mail: a@example.de");  // the free one between
    EXPECT_EQ(field(f, Field::remark3), "drei");

    c.notes = {value("eins\nzwei\ndrei\nvier\nfünf", "Notes")};
    c.emails.clear();
    EXPECT_TRUE(fitContact(c, strict).refused());
    f = fitContact(c, fitting);
    EXPECT_EQ(field(f, Field::remark3), "drei vier fünf");

    c.notes = {value("erste", "NOTE"), value("zweite", "NOTE")};
    c.remarks[1] = value("eigene", "Bemerkung 2");
    f = fitContact(c, strict);
    EXPECT_FALSE(f.refused());
    EXPECT_EQ(field(f, Field::remark1), "erste");
    EXPECT_EQ(field(f, Field::remark2), "eigene");
    EXPECT_EQ(field(f, Field::remark3), "zweite");
}

TEST(AddressFittingFit, PutsTheValuesWithoutAFieldIntoTheRemarksWhileThereIsRoom) {
    Contact c = person("Jürgen", "Möller");
    for (const char* e : {"juergen.moeller@ein-sehr-langer-name.example", "j.m@zweite.example",
                          "jm@dritte.example", "juergen@vierte-adresse.example"})
        c.emails.push_back(value(e, "E-mail"));
    const FittedAddress f = fitContact(c, fitting);
    EXPECT_EQ(field(f, Field::remark1), "E-Mail: juergen.moeller@ein-sehr-langer-name.example");
    EXPECT_EQ(field(f, Field::remark2), "E-Mail: j.m@zweite.example; E-Mail: jm@dritte.example");
    EXPECT_EQ(field(f, Field::remark3), "E-Mail: juergen@vierte-adresse.example");

    // Text is cut where a remark is free for it alone; an e-mail address is left out whole.
    Contact more = c;
    more.emails.push_back(value("fuenfte@example.de", "E-mail"));
    more.addresses = {address(Place::home, "Hauptstraße 5", "", "Köln"),
                      address(Place::work, "Sehr lange Industriestraße im Gewerbegebiet Nord 117",
                              "50667", "Köln")};
    const FittedAddress g = fitContact(more, fitting);
    EXPECT_EQ(described(g, Kind::leftOut),
              (std::vector<std::string>{
                  "E-mail \"fuenfte@example.de\": has no field of its own: no remark has room for "
                  "it",
                  "Street \"Sehr lange Industriestraße im Gewerbegebiet Nord 117, 50667 Köln\": is "
                  "a further address: no remark has room for it"}));
    more.emails.resize(1);
    const FittedAddress h = fitContact(more, fitting);
    EXPECT_EQ(field(h, Field::remark2),
              "Adresse 2: Sehr lange Industriestraße im Gewerbegebiet Nord");
    expectStorable(h);
}

TEST(AddressFitting, CountsCharactersAsTheCodePageStoresThem) {
    const std::pair<std::string, std::size_t> lengths[] = {
        {"Müller", 6}, {"Mu\u0308ller", 6}, {"a\tb\r\nc", 5}, {"Köln  ", 4}, {"", 0}};
    for (const auto& [text, length] : lengths) EXPECT_EQ(storedLength(text), length) << text;
    // A letter written with a combining accent is stored as the letter it makes.
    const FittedAddress f = fitContact(person("Ju\u0308rgen", "Mo\u0308ller"), strict);
    EXPECT_EQ(field(f, Field::firstName), "Jürgen");
    EXPECT_EQ(field(f, Field::lastName), "Möller");
    EXPECT_TRUE(f.reports.empty());
}

TEST(AddressFitting, ValuesThatMeanNothingToAnAddressAreNamed) {
    Contact c = person("Jürgen", "Möller");
    c.unplaced.push_back({value("extra", "a field beyond the header row"), "has no heading"});
    EXPECT_EQ(described(fitContact(c, strict), Kind::problem),
              std::vector<std::string>{"a field beyond the header row \"extra\": has no heading"});
    const FittedAddress f = fitContact(c, fitting);
    EXPECT_FALSE(f.refused());
    EXPECT_EQ(described(f, Kind::leftOut).size(), 1u);
}

// What a report shows of a file's values and headings can neither steer the terminal nor
// flood it.
TEST(AddressFitting, ReportsShowWhatTheFileHoldsEscapedAndCut) {
    Contact c = person("Jürgen\x1b]0;T\a", "Möller");
    c.givenName.source = "Vor\x1b[2Jname";
    c.notes = {value(std::string(200, 'n'), "Notes")};
    const std::vector<std::string> problems = described(fitContact(c, strict), Kind::problem);
    EXPECT_EQ(problems,
              (std::vector<std::string>{
                  "Notes \"" + std::string(80, 'n') + "…\": has 200 characters, the field holds 60",
                  "Vor\\x1b[2Jname \"Jürgen\\x1b]0;T\\x07\": holds \"\\x1b\\x07\", which code page "
                  "437 lacks"}));
}

}  // namespace
}  // namespace kartolino::tools
