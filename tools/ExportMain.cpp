// kartolino-export NAME [--csv|--vcard] [--header en|de|outlook|google] [--semicolon] [--bom]
//                  [-o FILE]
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
#include "tools/Translation.h"

using namespace kartolino::tools;

namespace {

constexpr const char* usage =
    N_("usage: kartolino-export NAME [--csv | --vcard] [--header en|de|outlook|google]\n"
       "                        [--semicolon] [--bom] [-o FILE]\n"
       "Writes the addresses of the address file NAME.ETT as CSV (UTF-8, a header row with the\n"
       "eleven field names) or as vCard 4.0, to FILE or to standard output.\n"
       "  --header de       the German field names of the screens (Vorname, Nachname ...)\n"
       "  --header outlook  the columns that Outlook reads, --header google those of Google\n"
       "                    Contacts; en: the field names (firstName, lastName ...)\n"
       "  --help, --version\n");

}  // namespace

int main(int argc, char** argv) {
    const Program program{"kartolino-export", usage};
    ExportOptions options;
    std::string output;
    bool headerGiven = false;
    const option longOptions[] = {{"csv", no_argument, nullptr, 'c'},
                                  {"vcard", no_argument, nullptr, 'v'},
                                  {"header", required_argument, nullptr, 'H'},
                                  {"semicolon", no_argument, nullptr, 's'},
                                  {"bom", no_argument, nullptr, 'b'},
                                  {"output", required_argument, nullptr, 'o'},
                                  {"help", no_argument, nullptr, 'h'},
                                  {"version", no_argument, nullptr, 'V'},
                                  {nullptr, 0, nullptr, 0}};
    for (int c; (c = getopt_long(argc, argv, "o:h", longOptions, nullptr)) != -1;) {
        switch (c) {
            case 'c':
                options.format = ExchangeFormat::csv;
                break;
            case 'v':
                options.format = ExchangeFormat::vcard;
                break;
            case 'H':
                if (std::optional<ExportHeader> header = exportHeaderNamed(optarg)) {
                    options.header = *header;
                    headerGiven = true;
                } else {
                    program.usageError(_("--header takes en, de, outlook or google"));
                }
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
                return program.help();
            case 'V':
                return program.version();
            default:
                program.usageError("");
        }
    }
    if (argc - optind != 1) program.usageError(_("one address file name, please"));
    if (headerGiven && options.format == ExchangeFormat::vcard)
        program.usageError(_("--header is for CSV: a vCard names its properties itself"));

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
