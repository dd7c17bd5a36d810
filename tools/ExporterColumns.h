// The header rows that the contact programs write into their CSV exports, by the headings
// they document, and what each column gives a contact. The exporter is told by the header row
// as a whole, since the same heading means different things to different programs (German
// Outlook's "Ort" is a meeting place, the program's own "Ort" is the city).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/ContactModel.h"

namespace kartolino::tools {

enum class Exporter : std::uint8_t {
    own,  // the program's own headings, English or German, and what a spreadsheet calls them
    googleCurrent,
    googleOlder,
    outlookEnglish,
    outlookGerman,
    thunderbirdEnglish,
    thunderbirdGerman,
    khard,
};
std::string_view exporterName(Exporter exporter) noexcept;  // "Google Contacts (current layout)"

enum class ContactPart : std::uint8_t {
    givenName,
    additionalNames,
    familyName,
    prefix,
    suffix,
    fullName,
    organisation,
    street,
    extendedAddress,  // a second street line
    poBox,
    postCode,
    city,
    region,
    country,
    formattedAddress,
    addressLabel,  // what kind of address the group is: "Home", "* Work"
    phone,
    phoneLabel,
    email,
    emailLabel,
    note,
    remark,  // one of the program's own three, by `group`
};

// What one column feeds.
struct ColumnTarget {
    ContactPart part;
    Place place = Place::other;         // of an address part or a telephone in its own column
    PhoneKind kind = PhoneKind::voice;  // of a telephone in its own column
    int group = 0;                      // the n of "Address n - Street"; the remark's number
    bool preferred = false;             // Outlook's "Primary Phone"
    bool operator==(const ColumnTarget&) const = default;
};
// "home address: post code", "phone (work)", "label of phone 2", "remark 3".
std::string describe(const ColumnTarget& target);

struct LeftOutColumn {
    std::size_t column;  // counted from 0
    std::string heading;
    std::string_view why;  // empty, or why a heading that looks useful is not used
};

struct ColumnMap {
    Exporter exporter = Exporter::own;
    std::vector<std::string> headings;                 // as given, blanks around them removed
    std::vector<std::optional<ColumnTarget>> targets;  // one per heading
    // For a column of a numbered group (a phone's value), the column with its label, if any.
    std::vector<std::optional<std::size_t>> labelColumns;
    std::vector<LeftOutColumn> leftOut;
    bool usesNoColumn() const noexcept;
};

// Tells the exporter by which of them knows the most headings of the row (the program's own
// layout where it knows as many), and maps every column by that exporter's documented
// headings; the own layout takes the lenient spellings of fieldOfColumnName too, and e-mail,
// mobile phone and firm. A column that names a single value that an earlier column names
// already is left out.
ColumnMap mapColumns(std::span<const std::string> headings);

// The contact of one row; `values` are UTF-8, one per column (more than headings: those go to
// `unplaced`; fewer: the rest is empty). Google's several values in one field (" ::: ") are
// each their own. `out` keeps its room from row to row.
void contactOfRow(const ColumnMap& map, std::span<const std::string_view> values, Contact& out);

}  // namespace kartolino::tools
