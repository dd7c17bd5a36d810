// kartolino-pdf [SPOOL] [-o FILE.pdf] [--lines N] [--first-lines N] [--paper a4|letter]
// The program's printer bytes (a spool file or standard input) as a PDF.
#include <fcntl.h>
#include <getopt.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

#include "tools/CommandLine.h"
#include "tools/SpoolToPdf.h"
#include "tools/Translation.h"

using namespace kartolino::tools;

namespace {

constexpr const char* usage =
    N_("usage: kartolino-pdf [SPOOL] [-o FILE.pdf] [--lines N] [--first-lines N]\n"
       "                     [--paper continuous|a4|letter]\n"
       "Turns what KARTOLINO sends to the printer (a spool file such as LPT1.PRN, or standard\n"
       "input) into a PDF, written to FILE.pdf or to standard output.\n");

constexpr int firstWarnings = 10;  // unknown escape sequences named one by one

std::string describe(const SkippedSequence& s) {
    char text[80];
    if (s.command > 32 && s.command < 127) {
        std::snprintf(text, sizeof text, _("byte %llu: escape sequence ESC %c skipped"),
                      static_cast<unsigned long long>(s.offset), s.command);
    } else {
        std::snprintf(text, sizeof text, _("byte %llu: escape sequence ESC 0x%02X skipped"),
                      static_cast<unsigned long long>(s.offset), s.command);
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    const Program program{"kartolino-pdf", usage};
    PageLengths lengths;
    bool firstGiven = false;
    PdfLayout layout;
    std::string output;
    const option options[] = {{"output", required_argument, nullptr, 'o'},
                              {"lines", required_argument, nullptr, 'l'},
                              {"first-lines", required_argument, nullptr, 'f'},
                              {"paper", required_argument, nullptr, 'p'},
                              {"help", no_argument, nullptr, 'h'},
                              {"version", no_argument, nullptr, 'V'},
                              {nullptr, 0, nullptr, 0}};
    for (int c; (c = getopt_long(argc, argv, "o:h", options, nullptr)) != -1;) {
        switch (c) {
            case 'o':
                output = optarg;
                break;
            case 'l':
                lengths.otherPages = program.number(optarg, "--lines", 1, 1000);
                if (!firstGiven) lengths.firstPage = lengths.otherPages;
                break;
            case 'f':
                lengths.firstPage = program.number(optarg, "--first-lines", 1, 1000);
                firstGiven = true;
                break;
            case 'p':
                if (std::string_view(optarg) == "a4") {
                    layout.paper = Paper::a4;
                } else if (std::string_view(optarg) == "letter") {
                    layout.paper = Paper::letter;
                } else if (std::string_view(optarg) == "continuous") {
                    layout.paper = Paper::continuous;
                } else {
                    program.usageError(_("--paper takes continuous, a4 or letter"));
                }
                break;
            case 'h':
                return program.help();
            case 'V':
                return program.version();
            default:
                program.usageError("");
        }
    }
    if (argc - optind > 1) program.usageError(_("one spool file at most"));
    const std::string spool = optind < argc ? argv[optind] : "-";

    int input = STDIN_FILENO;
    if (spool != "-") {
        input = ::open(spool.c_str(), O_RDONLY | O_CLOEXEC);
        if (input < 0) return program.fail(spool + ": " + std::strerror(errno));
    }
    if (output.empty() && ::isatty(STDOUT_FILENO)) {
        return program.fail(_("standard output is a terminal: give -o FILE.pdf or a pipe"));
    }
    layout.title = spool == "-" ? "KARTOLINO" : "KARTOLINO: " + spool;

    ToolOutput out(output);  // standard output when no name
    if (!out.open()) return program.fail(out.error());
    std::uint64_t warned = 0;
    try {
        SpoolSummary summary = spoolToPdf(
            input, lengths, layout, [&](std::string_view bytes) { return out.write(bytes); },
            [&](const SkippedSequence& s) {
                if (++warned <= firstWarnings) program.warn(describe(s));
            });
        if (warned > firstWarnings) {
            program.warn(formatted(_("%llu more unknown escape sequences skipped"),
                                   static_cast<unsigned long long>(warned - firstWarnings)));
        }
        if (summary.pages == 0) {
            out.discard();
            return program.fail(summary.bytesRead == 0
                                    ? _("the input is empty: no PDF written")
                                    : _("nothing printable in the input: no PDF written"));
        }
        if (!out.commit()) return program.fail(out.error());
    } catch (const std::exception& e) {
        out.discard();
        // A failed write of the PDF is told with what the output said.
        return program.fail(out.error().empty() ? e.what() : out.error());
    }
    return 0;
}
