// kartolino-import NAME FILE [--csv|--vcard] [--fit] [--address home|work|other] [--dry-run]
// Appends the addresses of a CSV or vCard file to NAME.ETT, all of them or none.
#include <fcntl.h>
#include <getopt.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "tools/AddressImport.h"
#include "tools/CommandLine.h"
#include "tools/ImportReport.h"
#include "tools/Translation.h"

using namespace kartolino::tools;

namespace {

constexpr const char* usage =
    N_("usage: kartolino-import NAME FILE [--csv | --vcard] [--fit] [--address home|work|other]\n"
       "                        [--dry-run]\n"
       "Appends the addresses of FILE (CSV or vCard; - for standard input) to the address file\n"
       "NAME.ETT, which is created when missing. The CSV exports of Google Contacts, Outlook,\n"
       "Thunderbird and khard are read by their headings, vCards of any version by their\n"
       "properties. All of them or none: a value that does not fit its field stops the import,\n"
       "unless --fit fits it in (a number or a value without a field of its own into a remark,\n"
       "text cut at a word); so do SIGTERM, SIGHUP and SIGINT.\n"
       "  --address KIND  of several addresses, take the home, work or other one\n"
       "  --dry-run       show what would be stored, and store nothing\n"
       "  --help, --version\n");

}  // namespace

int main(int argc, char** argv) {
    const Program program{"kartolino-import", usage};
    ImportOptions options;
    const option longOptions[] = {{"csv", no_argument, nullptr, 'c'},
                                  {"vcard", no_argument, nullptr, 'v'},
                                  {"fit", no_argument, nullptr, 'f'},
                                  {"cut", no_argument, nullptr, 'x'},
                                  {"address", required_argument, nullptr, 'a'},
                                  {"dry-run", no_argument, nullptr, 'n'},
                                  {"help", no_argument, nullptr, 'h'},
                                  {"version", no_argument, nullptr, 'V'},
                                  {nullptr, 0, nullptr, 0}};
    for (int c; (c = getopt_long(argc, argv, "h", longOptions, nullptr)) != -1;) {
        switch (c) {
            case 'c':
                options.format = ExchangeFormat::csv;
                break;
            case 'v':
                options.format = ExchangeFormat::vcard;
                break;
            case 'f':
                options.fit = true;
                break;
            case 'x':
                program.usageError(
                    _("--cut is gone: --fit stores what does not fit, numbers whole in a remark, "
                      "and tells what it moved or cut"));
            case 'a': {
                const std::string kind = optarg;
                if (kind == "home") {
                    options.addressFirst = Place::home;
                } else if (kind == "work") {
                    options.addressFirst = Place::work;
                } else if (kind == "other") {
                    options.addressFirst = Place::other;
                } else {
                    program.usageError(_("--address takes home, work or other"));
                }
                break;
            }
            case 'n':
                options.dryRun = true;
                break;
            case 'h':
                return program.help();
            case 'V':
                return program.version();
            default:
                program.usageError("");
        }
    }
    if (argc - optind != 2) program.usageError(_("an address file name and an input file, please"));
    const std::string inputName = argv[optind + 1];

    try {
        NamedAddressFile file(argv[optind]);
        int input = STDIN_FILENO;
        if (inputName != "-") {
            input = ::open(inputName.c_str(), O_RDONLY | O_CLOEXEC);
            if (input < 0) return program.fail(inputName + ": " + std::strerror(errno));
        }
        const std::string shownInput = inputName == "-" ? "" : inputName;
        const ImportSummary summary =
            importAddresses(file, input, shownInput, options,
                            [&](const std::string& message) { program.warn(message); });
        const std::string name = shownName(file.name());
        if (options.dryRun) {
            std::fputs(dryRunText(summary, name, shownInput).c_str(), stdout);
            if (!summary.refusal.empty()) return program.fail(summary.refusal);
        } else {
            for (const std::string& line : summaryLines(summary, name, shownInput))
                program.warn(line);
        }
        return exitStatus::ok;
    } catch (const ToolError& e) {
        return program.fail(e.what(), e.status);
    } catch (const std::exception& e) {
        return program.fail(e.what());
    }
}
