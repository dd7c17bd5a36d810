// The eleven fields of an address: where each lies in the 295-byte record and where the record
// form shows it. The one table that the record file, the form, the entry and the browser read.
#pragma once

#include <array>
#include <string_view>

#include "platform/AddressRecord.h"
#include "platform/Cp437.h"

namespace kartolino {

struct FieldSpec {
    Field field;
    std::string_view caption;  // code page 437
    int captionRow, captionColumn;
    int valueRow, valueColumn;
    int inputWidth;  // columns blanked and accepted when typing (50 for a remark)

    // Where the field lies in the record, from the record layout.
    constexpr int offset() const { return placeOf(field).offset; }
    constexpr int width() const { return placeOf(field).width; }
};

inline constexpr std::array<FieldSpec, 11> fieldLayout = {{
    {Field::firstName, "Vorname    :"_cp, 8, 4, 8, 17, 15},
    {Field::lastName, "Nachname   :"_cp, 8, 46, 8, 59, 15},
    {Field::street, "Straße/H.Nr:"_cp, 10, 4, 10, 17, 30},
    {Field::postCode, "PLZ        :"_cp, 12, 4, 12, 17, 4},
    {Field::city, "Ort        :"_cp, 12, 46, 12, 59, 15},
    {Field::phone, "Telefon :"_cp, 14, 4, 14, 13, 12},
    {Field::telex, "Telex   :"_cp, 14, 29, 14, 38, 12},
    {Field::fax, "Telefax :"_cp, 14, 53, 14, 62, 12},
    {Field::remark1, "Bemerkung 1:"_cp, 17, 4, 17, 18, 50},
    {Field::remark2, "Bemerkung 2:"_cp, 18, 4, 18, 18, 50},
    {Field::remark3, "Bemerkung 3:"_cp, 19, 4, 19, 18, 50},
}};

constexpr const FieldSpec& specOf(Field field) {
    return fieldLayout[static_cast<int>(field) - 1];
}

// The separator between the short fields and the remarks: 70 times "═" from row 16, column 3.
inline constexpr int separatorRow = 16, separatorColumn = 3, separatorLength = 70;

static_assert(fieldLayout.size() == addressRecordLayout.size());

}  // namespace kartolino
