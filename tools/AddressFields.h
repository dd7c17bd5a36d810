// The eleven fields of an address as text for other programs: their names for a header row,
// the fields of a record as UTF-8, and UTF-8 values checked and stored into a record.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AddressRecord.h"

namespace kartolino::tools {

inline constexpr std::size_t fieldCount = addressRecordLayout.size();
// UTF-8 values in the order of the record layout (index: field number − 1).
using AddressText = std::array<std::string, fieldCount>;
// The same as views into text held elsewhere, for values that need no copy of their own.
using AddressValues = std::array<std::string_view, fieldCount>;
AddressValues valuesOf(const AddressText& text) noexcept;

inline std::size_t indexOf(Field field) noexcept {
    return static_cast<std::size_t>(field) - 1;
}
std::string_view fieldName(Field field) noexcept;        // "firstName"
std::string_view germanFieldName(Field field) noexcept;  // "Vorname"
// The field that a column heading names, in English or German, in any case and spelling of
// blanks and punctuation ("First name", "Vorname", "PLZ", "Straße/H.Nr", "remark 2" ...).
std::optional<Field> fieldOfColumnName(std::string_view utf8) noexcept;

// The fields of one record as UTF-8 with trailing blanks removed; nothing when the record
// holds a control byte, which no typed address has. The second form fills `text` (keeping
// the strings' room from one record to the next) and tells whether it could.
std::optional<AddressText> textOfRecord(std::span<const char> record);
bool textOfRecord(std::span<const char> record, AddressText& text);

struct FieldProblem {
    Field field;
    std::string value;  // as given, UTF-8
    std::string what;   // what is wrong with it, or what the cut made of it
};

// Stores the values into a record of the address file's layout: code page 437, left-justified,
// blank-filled. Line breaks and tabs in a value become blanks, trailing blanks go. A value too
// long for its field, or a character that the code page lacks, is a problem; with `cut` the
// value is cut to the field (a missing character becomes "?") and the problem tells so.
void storeRecord(const AddressValues& values, bool cut, std::span<char> record,
                 std::vector<FieldProblem>& problems);
void storeRecord(const AddressText& values, bool cut, std::span<char> record,
                 std::vector<FieldProblem>& problems);

// "city (Ort): "Neustadt an der Weinstraße" has 26 characters, the field holds 15".
std::string describe(const FieldProblem& problem);

}  // namespace kartolino::tools
