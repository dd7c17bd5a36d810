// The record layout of an address file: 295 bytes, eleven left-justified, blank-filled fields
// of code page 437 text, no separators. Existing files rely on these widths byte for byte.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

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

struct FieldPlace {
    Field field;
    int offset;  // in the record
    int width;
};

inline constexpr int addressRecordLength = 295;

inline constexpr std::array<FieldPlace, 11> addressRecordLayout = {{
    {Field::firstName, 0, 15},
    {Field::lastName, 15, 15},
    {Field::street, 30, 30},
    {Field::postCode, 60, 4},
    {Field::city, 64, 15},
    {Field::phone, 79, 12},
    {Field::telex, 91, 12},
    {Field::fax, 103, 12},
    {Field::remark1, 115, 60},
    {Field::remark2, 175, 60},
    {Field::remark3, 235, 60},
}};

constexpr const FieldPlace& placeOf(Field field) {
    return addressRecordLayout[static_cast<int>(field) - 1];
}

// A field's text without the blanks that fill it, eight at a time from its end while there are
// that many.
inline std::string_view withoutFillingBlanks(std::string_view field) noexcept {
    constexpr std::uint64_t eightBlanks = 0x2020202020202020;
    std::size_t end = field.size();
    for (std::uint64_t word; end >= 8; end -= 8) {
        std::memcpy(&word, field.data() + end - 8, sizeof word);
        if (word != eightBlanks) break;
    }
    while (end > 0 && field[end - 1] == ' ') --end;
    return field.substr(0, end);
}

static_assert(addressRecordLayout.back().offset + addressRecordLayout.back().width ==
              addressRecordLength);

}  // namespace kartolino
