#include "tools/SpoolToPdf.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace kartolino::tools {

SpoolSummary spoolToPdf(int input, PageLengths lengths, const PdfLayout& layout,
                        const PdfPages::Write& write, const EscpReader::Warning& warn) {
    MonoFonts fonts;
    PdfPages pages(layout, fonts, write);
    SpoolSummary summary;
    EscpReader reader(lengths, pages, [&](const SkippedSequence& skipped) {
        ++summary.skippedSequences;
        if (warn) warn(skipped);
    });
    std::vector<char> buffer(1 << 16);
    for (;;) {
        ssize_t got = ::read(input, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error(std::string("cannot read the printer bytes: ") +
                                     std::strerror(errno));
        }
        if (got == 0) break;
        summary.bytesRead += static_cast<std::uint64_t>(got);
        reader.feed(std::span<const char>(buffer.data(), static_cast<std::size_t>(got)));
    }
    reader.finish();
    summary.pages = pages.finish();
    return summary;
}

}  // namespace kartolino::tools
