#include "tools/AddressExport.h"

#include <vector>

#include "platform/Failure.h"
#include "tools/AddressFields.h"
#include "tools/AddressFiles.h"
#include "tools/CommandLine.h"
#include "tools/CsvFormat.h"
#include "tools/Translation.h"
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
        if (!output(out)) throw ToolError(exitStatus::failed, _("cannot write the output"));
        out.clear();
    };
    if (options.byteOrderMark) out += "\xEF\xBB\xBF";
    std::vector<std::string_view> fields;  // of a CSV row
    std::string notes;                     // and its room for the remarks as one note
    if (options.format == ExchangeFormat::csv)
        appendCsvRow(out, exportHeadings(options.header), options.separator);

    const auto length = static_cast<std::size_t>(addressRecordLength);
    std::vector<char> block(recordsPerRead * length);
    std::int64_t number = 0;
    AddressText text;
    for (;;) {
        std::size_t whole = 0;
        try {
            whole = input.getBlock(number + 1, block);
        } catch (const Failure& f) {
            throw ToolError(exitStatus::failed, formatted(_("cannot read the address file: %s"),
                                                          failureText(f.number()).c_str()));
        }
        for (std::size_t i = 0; i < whole; ++i) {
            ++number;
            if (!textOfRecord(std::span<const char>(block.data() + i * length, length), text)) {
                report(formatted(_("record %lld holds zero bytes, no address: skipped"),
                                 static_cast<long long>(number)));
                ++summary.skipped;
                continue;
            }
            if (options.format == ExchangeFormat::csv) {
                exportRow(text, options.header, fields, notes);
                appendCsvRow(out, fields, options.separator);
            } else {
                appendVCard(out, text);
            }
            ++summary.written;
            send(false);
        }
        if (whole < recordsPerRead) break;
    }
    // The lock keeps writers away: the length is the one that was read.
    summary.tailBytes = input.length() % addressRecordLength;
    if (summary.tailBytes > 0) {
        report(formatted(_("the file ends in %lld bytes after record %lld that are no whole "
                           "record: skipped"),
                         static_cast<long long>(summary.tailBytes),
                         static_cast<long long>(number)));
    }
    send(true);
    return summary;
}

}  // namespace kartolino::tools
