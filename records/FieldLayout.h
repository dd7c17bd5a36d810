// The eleven fields of an address: where each lies in the 295-byte record and where the record
// form shows it. The one table that the record file, the form, the entry and the browser read.
#pragma once

#include <array>
#include <string_view>

#include "platform/Cp437.h"

namespace kartolino {

enum class Field {
    firstName = 1,
    lastName,
    street,
    postCode,
    city,
    phone,
    telex,
    fax,
    remark1,
    remark2,
    remark3
};

struct FieldSpec {
    Field field;
    int offset;                // in the record
    int width;                 // stored width
    std::string_view caption;  // code page 437
    int captionRow, captionColumn;
    int valueRow, valueColumn;
    int inputWidth;  // columns blanked and accepted when typing (50 for a remark)
};

inline constexpr int addressRecordLength = 295;

inline constexpr std::array<FieldSpec, 11> fieldLayout = {{
    {Field::firstName, 0, 15, "Vorname    :"_cp, 8, 4, 8, 17, 15},
    {Field::lastName, 15, 15, "Nachname   :"_cp, 8, 46, 8, 59, 15},
    {Field::street, 30, 30, "Straße/H.Nr:"_cp, 10, 4, 10, 17, 30},
    {Field::postCode, 60, 4, "PLZ        :"_cp, 12, 4, 12, 17, 4},
    {Field::city, 64, 15, "Ort        :"_cp, 12, 46, 12, 59, 15},
    {Field::phone, 79, 12, "Telefon :"_cp, 14, 4, 14, 13, 12},
    {Field::telex, 91, 12, "Telex   :"_cp, 14, 29, 14, 38, 12},
    {Field::fax, 103, 12, "Telefax :"_cp, 14, 53, 14, 62, 12},
    {Field::remark1, 115, 60, "Bemerkung 1:"_cp, 17, 4, 17, 18, 50},
    {Field::remark2, 175, 60, "Bemerkung 2:"_cp, 18, 4, 18, 18, 50},
    {Field::remark3, 235, 60, "Bemerkung 3:"_cp, 19, 4, 19, 18, 50},
}};

constexpr const FieldSpec& specOf(Field field) {
    return fieldLayout[static_cast<int>(field) - 1];
}

// The separator between the short fields and the remarks: 70 times "═" from row 16, column 3.
inline constexpr int separatorRow = 16, separatorColumn = 3, separatorLength = 70;

static_assert(fieldLayout.back().offset + fieldLayout.back().width == addressRecordLength);

}  // namespace kartolino
