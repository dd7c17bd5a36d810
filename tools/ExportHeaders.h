// The CSV rows of an export for the programs that read them back: the program's own field
// names in English or German, or the headings that Outlook and Google Contacts read. A city
// that the import wrote with a five-digit post code before it is given back as post code and
// city, so that exporting and importing again gives the same records byte for byte.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/AddressFields.h"

namespace kartolino::tools {

enum class ExportHeader {
    fieldNames,  // "firstName", "lastName" ...: the default
    german,      // "Vorname", "Nachname", "Straße", "PLZ", "Ort" ...
    outlook,     // "First Name", "Home Street", "Home Postal Code" ... and "Notes"
    google,      // "First Name", "Address 1 - Street", "Phone 1 - Label" ... and "Notes"
};
// The option's words: "en", "de", "outlook", "google".
std::optional<ExportHeader> exportHeaderNamed(std::string_view name);

std::span<const std::string_view> exportHeadings(ExportHeader header);
// The fields of one address in the order of exportHeadings(header); the remarks are one note
// of lines where the header has a single column for them.
void exportRow(const AddressText& address, ExportHeader header, std::vector<std::string>& fields);
// The same as views into `address`, the labels and `notes` (which holds the note then), for a
// writer that copies each field once.
void exportRow(const AddressText& address, ExportHeader header,
               std::vector<std::string_view>& fields, std::string& notes);

struct PostCodeAndCity {
    std::string_view postCode, city;
};
// Where the post-code field is blank and the city begins with five digits and then a blank
// or its end ("50667 Köln"): those digits and the rest after the blank. Else the two as they
// are. The import joins them again with the blank.
PostCodeAndCity postCodeAndCity(std::string_view postCode, std::string_view city) noexcept;

}  // namespace kartolino::tools
