// kartolino-export NAME [--csv|--vcard] [--semicolon] [--bom] [-o FILE]
// The addresses of NAME.ETT as CSV or vCard, for spreadsheets and contact programs.
#include <fcntl.h>
#include <getopt.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "tools/AddressExport.h"
#include "tools/AddressFiles.h"
#include "tools/CommandLine.h"

using namespace kartolino::tools;

namespace {

constexpr const char* usage =
    "usage: kartolino-export NAME [--csv | --vcard] [--semicolon] [--bom] [-o FILE]\n"
    "Writes the addresses of the address file NAME.ETT as CSV (UTF-8, a header row with the\n"
    "eleven field names) or as vCard 4.0, to FILE or to standard output.\n";

}  // namespace

int main(int argc, char** argv) {
    const Program program{"kartolino-export", usage};
    ExportOptions options;
    std::string output;
    const option longOptions[] = {{"csv", no_argument, nullptr, 'c'},
                                  {"vcard", no_argument, nullptr, 'v'},
                                  {"semicolon", no_argument, nullptr, 's'},
                                  {"bom", no_argument, nullptr, 'b'},
                                  {"output", required_argument, nullptr, 'o'},
                                  {"help", no_argument, nullptr, 'h'},
                                  {nullptr, 0, nullptr, 0}};
    for (int c; (c = getopt_long(argc, argv, "o:h", longOptions, nullptr)) != -1;) {
        switch (c) {
            case 'c':
                options.format = ExchangeFormat::csv;
                break;
            case 'v':
                options.format = ExchangeFormat::vcard;
                break;
            case 's':
                options.separator = ';';
                break;
            case 'b':
                options.byteOrderMark = true;
                break;
            case 'o':
                output = optarg;
                break;
            case 'h':
                std::fputs(usage, stdout);
                return exitStatus::ok;
            default:
                program.usageError("");
        }
    }
    if (argc - optind != 1) program.usageError("one address file name, please");

    try {
        NamedAddressFile file(argv[optind]);
        auto input = file.openForReading();
        ToolOutput out(output);
        if (!out.open()) return program.fail(out.error());
        ExportSummary summary = exportAddresses(
            input, options, [&](std::string_view bytes) { return out.write(bytes); },
            [&](const std::string& message) {
                program.warn(shownName(input.name()) + ": " + message);
            });
        input.close();
        if (!out.commit()) return program.fail(out.error());
        return summary.skipped > 0 || summary.tailBytes > 0 ? exitStatus::failed : exitStatus::ok;
    } catch (const ToolError& e) {
        return program.fail(e.what(), e.status);
    } catch (const std::exception& e) {
        return program.fail(e.what());
    }
}
