// What kartolino-import tells after an import, and what a dry run shows, in the user's
// language.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/AddressImport.h"

namespace kartolino::tools {

// The summary, a message each: the columns or properties used and those left out, what the
// fitting did, and how many addresses were appended as which records. `fileName` is the
// address file's as shown, `inputName` the input's ("" for standard input).
std::vector<std::string> summaryLines(const ImportSummary& summary, std::string_view fileName,
                                      std::string_view inputName);

// A dry run's account: each column or property with what it feeds, those left out, the first
// addresses as they would be stored (a field a line), and what the import would append.
std::string dryRunText(const ImportSummary& summary, std::string_view fileName,
                       std::string_view inputName);

}  // namespace kartolino::tools
