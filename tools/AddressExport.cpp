#include "tools/AddressExport.h"

#include <vector>

#include "platform/Failure.h"
#include "tools/AddressFields.h"
#include "tools/AddressFiles.h"
#include "tools/CommandLine.h"
#include "tools/CsvFormat.h"
#include "tools/VCardFormat.h"

namespace kartolino::tools {

namespace {

constexpr std::size_t recordsPerRead = 1024;
constexpr std::size_t outputChunk = 1 << 16;

}  // namespace

ExportSummary exportAddresses(const RecordFile& input, const ExportOptions& options,
                              const Output& output, const Report& report) {
    ExportSummary summary;
    std::string out;
    auto send = [&](bool always) {
        if (!always && out.size() < outputChunk) return;
        if (!output(out)) throw ToolError(exitStatus::failed, "cannot write the output");
        out.clear();
    };
    if (options.byteOrderMark) out += "\xEF\xBB\xBF";
    if (options.format == ExchangeFormat::csv) {
        AddressText header;
        for (const FieldPlace& place : addressRecordLayout)
            header[indexOf(place.field)] = fieldName(place.field);
        appendCsvRow(out, header, options.separator);
    }

    const auto length = static_cast<std::size_t>(addressRecordLength);
    std::vector<char> block(recordsPerRead * length);
    std::int64_t number = 0;
    AddressText text;
    for (;;) {
        std::size_t whole = 0;
        try {
            whole = input.getBlock(number + 1, block);
        } catch (const Failure& f) {
            throw ToolError(exitStatus::failed,
                            "cannot read the address file: " + failureText(f.number()));
        }
        for (std::size_t i = 0; i < whole; ++i) {
            ++number;
            if (!textOfRecord(std::span<const char>(block.data() + i * length, length), text)) {
                report("record " + std::to_string(number) +
                       " holds control bytes, no address: skipped");
                ++summary.skipped;
                continue;
            }
            if (options.format == ExchangeFormat::csv)
                appendCsvRow(out, text, options.separator);
            else
                appendVCard(out, text);
            ++summary.written;
            send(false);
        }
        if (whole < recordsPerRead) break;
    }
    // The lock keeps writers away: the length is the one that was read.
    summary.tailBytes = input.length() % addressRecordLength;
    if (summary.tailBytes > 0) {
        report("the file ends in " + std::to_string(summary.tailBytes) + " bytes after record " +
               std::to_string(number) + " that are no whole record: skipped");
    }
    send(true);
    return summary;
}

}  // namespace kartolino::tools
