// A contact of another program made into the eleven fields of an address, nothing silently
// wrong and nothing silently lost: every value is stored in its field, moved into a remark, cut
// (text only) or left out, and each of these but the plain storing is reported.
//
// The rules:
// - One postal address is taken whole: the kind that the options name, else the one the
//   contact prefers, else home, work, other. A post code longer than the field (five German
//   digits, "EC1A 9PN") is written before the city, the post-code field left blank, where
//   "PLZ Ort" fits the city's field ("50667 Köln"); this loses nothing and is always done.
// - The phone field takes the preferred voice number (a mobile where there is none), of the
//   kind of the address taken before the others; the fax field the preferred fax, the telex
//   field the telex. A number that the contact has twice is one.
// - The notes fill the remarks, a line each (the program's own remarks keep their places);
//   with `fit`, lines beyond the third go on in the last.
// - Without `fit`, whatever does not fit its field or has none is a problem: the import
//   refuses. With `fit`: a post code, phone, telex or fax number is never cut; one that does
//   not fit, and a post code that cannot go before the city, goes whole into the first free
//   remark ("Telefon: +1-919-676-9515"); then the values that have no field of their own go
//   into the free remarks with German names, while there is room: e-mail addresses, mobile and
//   further phones, the organisation, further addresses (and a post office box beside the
//   street), the address's region and country. Several share a remark, apart by "; ".
//   A contact with an organisation but no name gets the organisation as its last name (so
//   without `fit` too, which loses nothing). Only text (names, street, city, remarks) is cut,
//   at a word boundary where there is one ("Straße" in a street written "Str." first). Other
//   parts of a name (middle names, prefixes) are left out and said so. A character that code page
//   437 lacks is a problem without `fit` and "?" with it.
// - Lengths are counted in code page 437 characters; line breaks and tabs count as blanks, a
//   letter with a combining accent as the one letter it makes.
// - A contact with nothing to store is skipped, never an empty address.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/AddressFields.h"
#include "tools/ContactModel.h"

namespace kartolino::tools {

struct FitOptions {
    bool fit = false;                   // fit everything in (the import's --fit)
    std::optional<Place> addressFirst;  // take the address of this kind where there is one
};

struct FitReport {
    enum class Kind {
        addressTaken,    // which of several addresses the fields hold
        postCodeInCity,  // a post code written before the city
        moved,           // into a remark: a number too long for its field, a value with none
        cut,             // a text cut to its field (or with "?" for what the code page lacks)
        leftOut,         // no room anywhere, or no field takes it
        problem,         // without `fit`: it does not fit; the import refuses
        skipped,         // the contact has nothing to store
    };
    Kind kind;
    std::string source;          // the column's heading or the property's name
    std::string value;           // as given, UTF-8
    std::optional<Field> field;  // where it went, or would go
    std::string stored;          // what that field holds now
    std::string why;             // "has 15 characters, the field holds 12: moved to remark 1"
};
// "Business Phone "+1-919-676-9515": has 15 characters, the field holds 12: moved to ..."
std::string describe(const FitReport& report);

struct FittedAddress {
    AddressText text;  // fits the record as it is where there is no problem
    std::vector<FitReport> reports;
    bool skipped = false;
    bool refused() const noexcept;  // a problem among the reports
};

FittedAddress fitContact(const Contact& contact, const FitOptions& options);
void fitContact(const Contact& contact, const FitOptions& options, FittedAddress& out);

// The number of code page 437 characters that a field stores for a UTF-8 value.
std::size_t storedLength(std::string_view utf8);

// Whether a UTF-8 value goes into the field as it stands, with or without `fit`: the code page
// has its characters, it holds no line break, tab or accent to compose and no blank at its
// end, and the field has room for it.
bool storedAsItIs(std::string_view utf8, Field field) noexcept;

}  // namespace kartolino::tools
