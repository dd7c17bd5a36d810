// A CSV file from someone else's spreadsheet, fed in pieces cut where the input says, and parsed
// in pieces of a few bytes on helper threads, with a short longest row. The rows (their lines
// and fields) are those of the same file read whole on one thread, and so is the refusal of a
// broken file with its line and text, and the separator and byte-order mark of one that is
// read. Only a row too long may be refused sooner: as soon as the bytes held show it, where the
// file read whole may first show a later fault in the same row. Lines only grow, and no row is
// longer than the longest.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/Fuzz.h"
#include "tools/CsvFormat.h"

namespace {

using kartolino::tools::CsvError;
using kartolino::tools::CsvReader;
using kartolino::tools::CsvSharing;

struct Reading {
    std::vector<std::pair<long, std::vector<std::string>>> rows;
    char separator = 0;
    bool byteOrderMark = false;
    std::optional<std::pair<long, std::string>> refusal;  // its line and text
};

Reading read(const std::vector<std::string>& pieces, CsvSharing sharing) {
    Reading reading;
    CsvReader reader(
        [&](long line, CsvReader::Fields fields) {
            reading.rows.emplace_back(line, std::vector<std::string>(fields.begin(), fields.end()));
        },
        sharing);
    reading.refusal = kartolino::fuzz::fedAndFinished<CsvError>(reader, pieces);
    reading.separator = reader.separator();
    reading.byteOrderMark = reader.hadByteOrderMark();
    return reading;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kartolino::fuzz::Input input(data, size);
    CsvSharing sharing;
    sharing.helpers = 1 + input.below(3);
    sharing.pieceBytes = 1 + input.below(64);
    sharing.longestRow = 1 + input.below(200);
    const std::vector<std::string> pieces = input.pieces(64);
    const std::string whole = kartolino::fuzz::joined(pieces);

    const Reading shared = read(pieces, sharing);
    const Reading alone = read({whole}, CsvSharing{0, whole.size() + 1, sharing.longestRow});
    if (kartolino::fuzz::tracing()) {
        std::fprintf(stderr, "%u helpers, pieces of %zu, rows of %zu at most: \"%s\"\n",
                     sharing.helpers, sharing.pieceBytes, sharing.longestRow,
                     kartolino::fuzz::escaped(whole).c_str());
        for (const Reading* r : {&shared, &alone})
            kartolino::fuzz::traceReading(r->rows.size(), "rows", r->refusal);
    }

    FUZZ_CHECK(shared.rows == alone.rows);
    FUZZ_CHECK(shared.refusal.has_value() == alone.refusal.has_value());
    if (!shared.refusal) {
        FUZZ_CHECK(shared.separator == alone.separator);
        FUZZ_CHECK(shared.byteOrderMark == alone.byteOrderMark);
    }
    if (shared.refusal && shared.refusal != alone.refusal) {
        FUZZ_CHECK(shared.refusal->second.starts_with("a row longer than"));
        FUZZ_CHECK(alone.refusal->first >= shared.refusal->first);
    }
    long line = 0;
    for (const auto& [at, fields] : shared.rows) {
        FUZZ_CHECK(at >= 1 && at >= line);  // rows that a CR alone ends share a line
        line = at;
        std::size_t bytes = fields.size() - 1;
        for (const std::string& field : fields) bytes += field.size();
        FUZZ_CHECK(bytes <= sharing.longestRow);
    }
    return 0;
}
