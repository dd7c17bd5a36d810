// kartolino-import: the addresses of a CSV or vCard file appended to an address file, all of
// them or none.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "tools/AddressExport.h"
#include "tools/AddressFiles.h"
#include "tools/CsvFormat.h"

namespace kartolino::tools {

struct ImportOptions {
    std::optional<ExchangeFormat> format;  // none: by the input's name, else by its content
    bool cut = false;                      // cut what does not fit instead of refusing it
    std::size_t problemsShown = 20;        // named one by one before the count
    CsvSharing csvSharing = CsvSharing::byProcessors();
};

struct ImportSummary {
    std::int64_t appended = 0;
    std::int64_t recordsBefore = 0;
    bool created = false;
    std::int64_t cuts = 0;  // values cut or left out, with `cut`
};

// Builds every record from `input` first, in a temporary file in the address file's folder
// that is synced; only then, under the program's lock, extends the address file and syncs it
// (a missing one is the temporary file itself, named once it holds every record). Refusals (a
// value too long, a character the code page lacks, a broken input) fail with ToolError before
// the address file is touched; a failure while extending it takes the file back to exactly
// what it was. `inputName` chooses the format by its ending (".vcf", ".csv") when the options
// do not.
ImportSummary importAddresses(NamedAddressFile& file, int input, std::string_view inputName,
                              const ImportOptions& options, const Report& report);

}  // namespace kartolino::tools
