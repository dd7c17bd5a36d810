// kartolino-import NAME FILE [--csv|--vcard] [--cut]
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

using namespace kartolino::tools;

namespace {

constexpr const char* usage =
    "usage: kartolino-import NAME FILE [--csv | --vcard] [--cut]\n"
    "Appends the addresses of FILE (CSV or vCard; - for standard input) to the address file\n"
    "NAME.ETT, which is created when missing. All of them or none: a value that does not fit\n"
    "stops the import, unless --cut cuts it; so do SIGTERM, SIGHUP and SIGINT.\n";

}  // namespace

int main(int argc, char** argv) {
    const Program program{"kartolino-import", usage};
    ImportOptions options;
    const option longOptions[] = {{"csv", no_argument, nullptr, 'c'},
                                  {"vcard", no_argument, nullptr, 'v'},
                                  {"cut", no_argument, nullptr, 'x'},
                                  {"help", no_argument, nullptr, 'h'},
                                  {nullptr, 0, nullptr, 0}};
    for (int c; (c = getopt_long(argc, argv, "h", longOptions, nullptr)) != -1;) {
        switch (c) {
            case 'c':
                options.format = ExchangeFormat::csv;
                break;
            case 'v':
                options.format = ExchangeFormat::vcard;
                break;
            case 'x':
                options.cut = true;
                break;
            case 'h':
                std::fputs(usage, stdout);
                return exitStatus::ok;
            default:
                program.usageError("");
        }
    }
    if (argc - optind != 2) program.usageError("an address file name and an input file, please");
    const std::string inputName = argv[optind + 1];

    try {
        NamedAddressFile file(argv[optind]);
        int input = STDIN_FILENO;
        if (inputName != "-") {
            input = ::open(inputName.c_str(), O_RDONLY | O_CLOEXEC);
            if (input < 0) return program.fail(inputName + ": " + std::strerror(errno));
        }
        ImportSummary summary =
            importAddresses(file, input, inputName == "-" ? "" : inputName, options,
                            [&](const std::string& message) { program.warn(message); });
        const std::string name = shownName(file.name());
        if (summary.appended == 0) {
            program.warn("no addresses in " + inputName + ": " + name + " is unchanged");
        } else {
            program.warn(std::to_string(summary.appended) +
                         (summary.appended == 1 ? " address" : " addresses") + " appended to " +
                         name + (summary.created ? " (new)" : "") + ", records " +
                         std::to_string(summary.recordsBefore + 1) + " to " +
                         std::to_string(summary.recordsBefore + summary.appended) +
                         (summary.cuts > 0 ? "; " + std::to_string(summary.cuts) + " cut" : ""));
        }
        return exitStatus::ok;
    } catch (const ToolError& e) {
        return program.fail(e.what(), e.status);
    } catch (const std::exception& e) {
        return program.fail(e.what());
    }
}
