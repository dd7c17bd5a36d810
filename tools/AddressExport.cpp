#include "tools/AddressExport.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "tools/AddressFields.h"
#include "tools/CommandLine.h"
#include "tools/CsvFormat.h"
#include "tools/VCardFormat.h"

namespace kartolino::tools {

namespace {

constexpr std::size_t recordsPerRead = 1024;
constexpr std::size_t outputChunk = 1 << 16;

// Reads until the buffer is full or the file ends.
std::size_t readFully(int fd, char* out, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t got = ::read(fd, out + done, size - done);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw ToolError(exitStatus::failed,
                            std::string("cannot read the address file: ") + std::strerror(errno));
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

}  // namespace

ExportSummary exportAddresses(int input, const ExportOptions& options, const Output& output,
                              const Report& report) {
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
        std::size_t got = readFully(input, block.data(), block.size());
        std::size_t whole = got / length;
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
        if (got < block.size()) {
            summary.tailBytes = static_cast<std::int64_t>(got % length);
            break;
        }
    }
    if (summary.tailBytes > 0) {
        report("the file ends in " + std::to_string(summary.tailBytes) + " bytes after record " +
               std::to_string(number) + " that are no whole record: skipped");
    }
    send(true);
    return summary;
}

}  // namespace kartolino::tools
