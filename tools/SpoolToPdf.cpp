#include "tools/SpoolToPdf.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/Translation.h"

namespace kartolino::tools {

namespace {

// Hands the bytes of `input` to `take` in pieces until its end; the number read.
template <typename Take>
std::uint64_t readAll(int input, Take take) {
    std::uint64_t total = 0;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        ssize_t got = ::read(input, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error(
                formatted(_("cannot read the printer bytes: %s"), std::strerror(errno)));
        }
        if (got == 0) return total;
        total += static_cast<std::uint64_t>(got);
        take(std::span<const char>(buffer.data(), static_cast<std::size_t>(got)));
    }
}

}  // namespace

SpoolSummary spoolToPdf(int input, PageLengths lengths, const PdfLayout& layout,
                        const PdfPages::Write& write, const EscpReader::Warning& warn) {
    MonoFonts fonts;
    PdfPages pages(layout, fonts, write);
    SpoolSummary summary;
    EscpReader reader(lengths, pages, [&](const SkippedSequence& skipped) {
        ++summary.skippedSequences;
        if (warn) warn(skipped);
    });
    summary.bytesRead = readAll(input, [&](std::span<const char> bytes) { reader.feed(bytes); });
    reader.finish();
    summary.pages = pages.finish();
    return summary;
}

SheetSummary spoolToSheets(int input, const LabelSheet& sheet, const SheetOptions& options,
                           const std::string& title, const PdfDocument::Write& write,
                           const SheetPages::Scaled& scaled) {
    MonoFonts fonts;
    SheetPages pages(sheet, options, fonts, title, write, scaled);
    LabelRun run([&](const RunLabel& label) { pages.label(label); });
    SheetSummary summary;
    if (input >= 0)
        summary.bytesRead = readAll(input, [&](std::span<const char> bytes) { run.feed(bytes); });
    summary.cutOff = run.finish();
    summary.labels = run.labels();
    summary.sheets = pages.finish();
    return summary;
}

}  // namespace kartolino::tools
