// kartolino-export: the records of an address file as CSV rows or vCards.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/RecordFile.h"
#include "tools/ExportHeaders.h"

namespace kartolino::tools {

enum class ExchangeFormat { csv, vcard };

struct ExportOptions {
    ExchangeFormat format = ExchangeFormat::csv;
    char separator = ',';
    bool byteOrderMark = false;  // for spreadsheets that take UTF-8 only with one
    ExportHeader header = ExportHeader::fieldNames;  // of CSV: the headings and columns
};

struct ExportSummary {
    std::int64_t written = 0;
    std::int64_t skipped = 0;    // records of control bytes
    std::int64_t tailBytes = 0;  // of a partial record at the end, not written
};

using Output = std::function<bool(std::string_view bytes)>;  // false: the writing failed
using Report = std::function<void(const std::string& message)>;

// Reads the address file from its start to its end. A record holding control bytes, and a
// partial record at the end, are reported and skipped. Fails with ToolError when the file
// cannot be read or the output cannot be written.
ExportSummary exportAddresses(const RecordFile& input, const ExportOptions& options,
                              const Output& output, const Report& report);

}  // namespace kartolino::tools
