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

// Builds the whole new address file beside the old one, in its folder: the old file's whole
// records (locked with the program's lock from the start) and after them every record from
// `input`; only when that file is on the disk does it take the old one's place, by one rename
// (a missing file: it gets the name). Refusals (a value too long, a character the code page
// lacks, a broken input), a failure to write (a full disk, a file size limit, a failing disk)
// and SIGTERM, SIGHUP or SIGINT before that moment fail with ToolError (for a signal with the
// status 128 + its number) and leave the address file exactly as it was. `inputName` chooses
// the format by its ending (".vcf", ".csv") when the options do not.
ImportSummary importAddresses(NamedAddressFile& file, int input, std::string_view inputName,
                              const ImportOptions& options, const Report& report);

}  // namespace kartolino::tools
