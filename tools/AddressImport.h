// kartolino-import: the addresses of a CSV or vCard file appended to an address file, all of
// them or none. The contacts of other programs' exports are read by their headings or
// properties and fitted into the eleven fields (AddressFitting says how).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/AddressExport.h"
#include "tools/AddressFields.h"
#include "tools/AddressFiles.h"
#include "tools/ContactModel.h"
#include "tools/CsvFormat.h"

namespace kartolino::tools {

struct ImportOptions {
    std::optional<ExchangeFormat> format;  // none: by the input's name, else by its content
    // Fit everything in (numbers and values without a field into the remarks, text cut at a
    // word) instead of refusing what does not fit.
    bool fit = false;
    std::optional<Place> addressFirst;  // the kind of address taken where there are several
    bool dryRun = false;                // read and fit everything, write nothing
    std::size_t problemsShown = 20;     // named one by one before the count
    std::size_t addressesShown = 5;     // of a dry run: the first as they would be stored
    CsvSharing csvSharing = CsvSharing::byProcessors();
};

// A column of the CSV file or a property of the vCards, and what it feeds; or, for one that
// is left out, why (English, as the catalogue has it; empty where no reason is worth telling).
struct ImportSource {
    std::size_t column;  // of a CSV file, counted from 1; 0 for a property
    std::string name;    // the heading, or the property's name
    std::string what;
};

struct ImportSummary {
    std::int64_t appended = 0;  // in a dry run: that would be
    std::int64_t recordsBefore = 0;
    bool created = false;
    ExchangeFormat format = ExchangeFormat::csv;
    std::string layout;  // the exporter that the header row names: "Outlook (German)"
    std::vector<ImportSource> used, leftOut;
    // What the fitting did: rows or cards with nothing to store; values moved into a remark,
    // cut, or left out; post codes written before the city.
    std::int64_t skipped = 0, moved = 0, cut = 0, leftOutValues = 0, postCodesInCity = 0;
    std::vector<AddressText> firstAddresses;  // of a dry run
    std::string refusal;  // of a dry run: what the import would be refused with, or nothing
};

// Builds the whole new address file beside the old one, in its folder: the old file's whole
// records (locked with the program's lock from the start) and after them every record from
// `input`; only when that file is on the disk does it take the old one's place, by one rename
// (a missing file: it gets the name). Refusals (a value that does not fit without `fit`, a
// broken input), a failure to write (a full disk, a file size limit, a failing disk) and
// SIGTERM, SIGHUP or SIGINT before that moment fail with ToolError (for a signal with the
// status 128 + its number) and leave the address file exactly as it was. `report` gets each
// refusal, and each value moved, cut or left out and each row or card skipped, named with its
// line or card. `inputName` chooses the format by its ending (".vcf", ".csv") when the options
// do not. A dry run does everything but make the new file; where the import would fail for a
// broken input or a file that cannot be opened, so does the dry run, and where values do not
// fit, it says so in `refusal`.
ImportSummary importAddresses(NamedAddressFile& file, int input, std::string_view inputName,
                              const ImportOptions& options, const Report& report);

}  // namespace kartolino::tools
