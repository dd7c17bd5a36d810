#include "tools/ExportHeaders.h"

#include <array>

namespace kartolino::tools {

namespace {

// One column of a header for another program: a field of the address, the remarks as one
// note, or the label that names the kind of the column after it.
struct Column {
    std::string_view heading;
    enum class What { field, notes, label } what;
    Field field = Field::firstName;  // of a field, or of the value that a label names
    std::string_view label = {};     // written where that value is not empty
};

using What = Column::What;

constexpr std::array<Column, 9> outlookColumns = {{
    {"First Name", What::field, Field::firstName},
    {"Last Name", What::field, Field::lastName},
    {"Home Street", What::field, Field::street},
    {"Home Postal Code", What::field, Field::postCode},
    {"Home City", What::field, Field::city},
    {"Home Phone", What::field, Field::phone},
    {"Telex", What::field, Field::telex},
    {"Home Fax", What::field, Field::fax},
    {"Notes", What::notes},
}};

constexpr std::array<Column, 13> googleColumns = {{
    {"First Name", What::field, Field::firstName},
    {"Last Name", What::field, Field::lastName},
    {"Address 1 - Label", What::label, Field::street, "Home"},
    {"Address 1 - Street", What::field, Field::street},
    {"Address 1 - City", What::field, Field::city},
    {"Address 1 - Postal Code", What::field, Field::postCode},
    {"Phone 1 - Label", What::label, Field::phone, "Home"},
    {"Phone 1 - Value", What::field, Field::phone},
    {"Phone 2 - Label", What::label, Field::fax, "Home Fax"},
    {"Phone 2 - Value", What::field, Field::fax},
    {"Phone 3 - Label", What::label, Field::telex, "Telex"},
    {"Phone 3 - Value", What::field, Field::telex},
    {"Notes", What::notes},
}};

template <std::size_t N>
constexpr std::array<std::string_view, N> headingsOf(const std::array<Column, N>& columns) {
    std::array<std::string_view, N> headings{};
    for (std::size_t i = 0; i < N; ++i) headings[i] = columns[i].heading;
    return headings;
}
constexpr auto outlookHeadings = headingsOf(outlookColumns);
constexpr auto googleHeadings = headingsOf(googleColumns);

template <class Name>
std::array<std::string_view, fieldCount> namesOfFields(Name name) {
    std::array<std::string_view, fieldCount> names;
    for (std::size_t i = 0; i < fieldCount; ++i) names[i] = name(static_cast<Field>(i + 1));
    return names;
}

std::span<const Column> columnsOf(ExportHeader header) {
    switch (header) {
        case ExportHeader::outlook:
            return outlookColumns;
        case ExportHeader::google:
            return googleColumns;
        default:
            return {};
    }
}

bool isDigit(char c) noexcept {
    return c >= '0' && c <= '9';
}

}  // namespace

std::optional<ExportHeader> exportHeaderNamed(std::string_view name) {
    if (name == "en") return ExportHeader::fieldNames;
    if (name == "de") return ExportHeader::german;
    if (name == "outlook") return ExportHeader::outlook;
    if (name == "google") return ExportHeader::google;
    return std::nullopt;
}

std::span<const std::string_view> exportHeadings(ExportHeader header) {
    static const auto english = namesOfFields(fieldName);
    static const auto german = namesOfFields(germanFieldName);
    switch (header) {
        case ExportHeader::fieldNames:
            return english;
        case ExportHeader::german:
            return german;
        case ExportHeader::outlook:
            return outlookHeadings;
        case ExportHeader::google:
            return googleHeadings;
    }
    return english;
}

PostCodeAndCity postCodeAndCity(std::string_view postCode, std::string_view city) noexcept {
    constexpr std::size_t digits = 5;
    if (!postCode.empty() || city.size() < digits) return {postCode, city};
    for (std::size_t i = 0; i < digits; ++i)
        if (!isDigit(city[i])) return {postCode, city};
    if (city.size() == digits) return {city, {}};
    if (city[digits] != ' ') return {postCode, city};
    return {city.substr(0, digits), city.substr(digits + 1)};
}

void exportRow(const AddressText& address, ExportHeader header,
               std::vector<std::string_view>& fields, std::string& notes) {
    auto field = [&](Field f) -> const std::string& { return address[indexOf(f)]; };
    const PostCodeAndCity place = postCodeAndCity(field(Field::postCode), field(Field::city));
    auto value = [&](Field f) -> std::string_view {
        if (f == Field::postCode) return place.postCode;
        if (f == Field::city) return place.city;
        return field(f);
    };
    // Whether there is a value for a label to name; the street's label names the address.
    auto holds = [&](Field f) {
        if (f == Field::street)
            return !field(Field::street).empty() || !place.postCode.empty() || !place.city.empty();
        return !field(f).empty();
    };
    const std::span<const Column> columns = columnsOf(header);
    fields.resize(columns.empty() ? fieldCount : columns.size());
    if (columns.empty()) {
        for (std::size_t i = 0; i < fieldCount; ++i) fields[i] = value(static_cast<Field>(i + 1));
        return;
    }
    // The remarks as lines of one note; empty ones at its end left out. Outlook is a Windows
    // program and ends its lines so.
    const std::string_view lineEnd = header == ExportHeader::outlook ? "\r\n" : "\n";
    notes.clear();
    const Field remarks[] = {Field::remark1, Field::remark2, Field::remark3};
    std::size_t lastRemark = 0;
    for (std::size_t i = 0; i < 3; ++i)
        if (!field(remarks[i]).empty()) lastRemark = i + 1;
    for (std::size_t i = 0; i < lastRemark; ++i) {
        if (i > 0) notes += lineEnd;
        notes += field(remarks[i]);
    }
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const Column& column = columns[i];
        switch (column.what) {
            case What::field:
                fields[i] = value(column.field);
                break;
            case What::notes:
                fields[i] = notes;
                break;
            case What::label:
                fields[i] = holds(column.field) ? column.label : "";
                break;
        }
    }
}

void exportRow(const AddressText& address, ExportHeader header, std::vector<std::string>& fields) {
    std::vector<std::string_view> views;
    std::string notes;
    exportRow(address, header, views, notes);
    fields.assign(views.begin(), views.end());
}

}  // namespace kartolino::tools
