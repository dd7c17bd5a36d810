// The name search on a large address file, against grep on the same addresses as text lines
// and against cat of the address file (the read limit). Run by hand:
//
//     build/bench/SearchBench [records ...]      (default: 1000 1000000)
//
// For each size it writes an address file and a text file with one address per line into a
// temporary directory, warms the page cache, and times each contender as a child process,
// best of several runs. Peak memory is the ru_maxrss of the child that only runs the search.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Console.h"
#include "platform/Context.h"
#include "platform/Files.h"
#include "platform/HeadlessTerminal.h"
#include "platform/Printer.h"
#include "platform/Shell.h"
#include "records/AddressFile.h"
#include "records/NameSearch.h"

#include "bench/BenchProcesses.h"

extern char** environ;

namespace {

using namespace kartolino;
using namespace kartolino::bench;
using Clock = std::chrono::steady_clock;

constexpr std::string_view addressFileName = "BENCH.ETT";
constexpr std::string_view textFileName = "BENCH.TXT";
// Names that no record has, in any field: one whose first letter no name has, and one that
// begins like three of the last names.
constexpr std::array<std::string_view, 2> missingNames = {"Quendolin", "Schmitz"};
constexpr int runs = 5;

// The child: one search through searchByName on the headless console, nothing else.
int runSearch(const std::filesystem::path& directory, std::string_view name) {
    HeadlessTerminal terminal;
    Console console(terminal);
    Files files(directory);
    Printer printer([] { return std::unique_ptr<PrinterPort>(); });
    NoShell shell;
    Context context{console, files, printer, shell};
    AddressFile file = AddressFile::open(files, addressFileName);
    terminal.type(std::string(name) + "\r");
    std::int64_t recordNumber = 7;
    auto start = Clock::now();
    searchByName(context, file, recordNumber);
    auto seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%.6f %ld\n", seconds, peakOfThisProgram());
    return recordNumber == 1 ? 0 : 1;
}

std::string field(std::string_view text, std::size_t width) {
    std::string out(text.substr(0, width));
    out.resize(width, ' ');
    return out;
}

void writeData(const std::filesystem::path& directory, std::int64_t count) {
    static constexpr std::array<std::string_view, 12> firstNames = {
        "Anna",   "Bernd", "Claudia", "Dieter", "Erika", "Frank",
        "Gisela", "Hans",  "Ingrid",  "Jürgen", "Karin", "Lothar"};
    static constexpr std::array<std::string_view, 12> lastNames = {
        "Müller", "Schmidt", "Schneider", "Fischer",  "Weber", "Meyer",
        "Wagner", "Becker",  "Schulz",    "Hoffmann", "Koch",  "Richter"};
    static constexpr std::array<std::string_view, 6> cities = {"Köln",  "Bonn",  "Aachen",
                                                               "Düren", "Essen", "Mainz"};
    std::ofstream records(directory / addressFileName, std::ios::binary);
    std::ofstream lines(directory / textFileName, std::ios::binary);
    std::uint64_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return seed >> 33;
    };
    // Written in large pieces, as a copy of the file would be.
    constexpr std::size_t chunk = 4 << 20;
    std::string record, recordBytes, lineBytes;
    for (std::int64_t n = 1; n <= count; ++n) {
        record.clear();
        record += field(firstNames[next() % firstNames.size()], 15);
        record += field(lastNames[next() % lastNames.size()], 15);
        record += field("Hauptstraße " + std::to_string(next() % 200 + 1), 30);
        record += field(std::to_string(1000 + next() % 9000), 4);
        record += field(cities[next() % cities.size()], 15);
        record += field("0221 " + std::to_string(next() % 1000000), 12);
        record += field("", 12);
        record += field("0221 " + std::to_string(next() % 1000000), 12);
        record += field("Kunde Nr. " + std::to_string(n), 60);
        record += field("", 60);
        record += field("", 60);
        recordBytes += record;
        lineBytes += record + '\n';
        if (recordBytes.size() >= chunk || n == count) {
            records.write(recordBytes.data(), static_cast<std::streamsize>(recordBytes.size()));
            lines.write(lineBytes.data(), static_cast<std::streamsize>(lineBytes.size()));
            recordBytes.clear();
            lineBytes.clear();
        }
    }
}

Run best(const std::vector<std::string>& arguments, bool keepOutput) {
    Run result = spawn(arguments, keepOutput);
    for (int i = 1; i < runs; ++i) {
        Run run = spawn(arguments, keepOutput);
        if (run.seconds < result.seconds) result = run;
    }
    return result;
}

void measure(const std::string& self, std::int64_t count) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "kartolino-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::exit(2);
    }
    const std::filesystem::path directory = pattern;
    // Another child writes the data, so that this program stays small: a spawned child's
    // ru_maxrss starts from the size of the program that spawned it.
    spawn({self, "--write", directory.string(), std::to_string(count)}, false);
    const std::string records = (directory / addressFileName).string();
    const std::string lines = (directory / textFileName).string();
    spawn({"cat", records}, false);  // into the page cache
    spawn({"cat", lines}, false);

    Run cat = best({"cat", records}, false);
    std::printf("%9lld records, %.1f MB; cat of the address file %.4f s\n",
                static_cast<long long>(count),
                static_cast<double>(std::filesystem::file_size(records)) / 1e6, cat.seconds);
    for (std::string_view name : missingNames) {
        Run ours = best({self, "--search", directory.string(), std::string(name)}, true);
        Run grep = best({"grep", "-c", "-F", std::string(name), lines}, true);
        double inSearch = 0;
        long peak = 0;
        std::sscanf(ours.output.c_str(), "%lf %ld", &inSearch, &peak);
        std::printf(
            "    %-10s searchByName %.4f s (%.4f s of it in the search; peak %ld KB, "
            "ru_maxrss %ld KB)  grep -c -F %.4f s (count %s)\n",
            std::string(name).c_str(), ours.seconds, inSearch, peak, ours.maxRssKb, grep.seconds,
            grep.output.substr(0, grep.output.find('\n')).c_str());
        std::printf("    %-10s ours / grep %.2f, ours / cat %.2f\n", "",
                    ours.seconds / grep.seconds, ours.seconds / cat.seconds);
    }
    std::filesystem::remove_all(directory);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string_view(argv[1]) == "--search") return runSearch(argv[2], argv[3]);
    if (argc == 4 && std::string_view(argv[1]) == "--write") {
        writeData(argv[2], std::atoll(argv[3]));
        return 0;
    }
    std::vector<std::int64_t> counts;
    for (int i = 1; i < argc; ++i) counts.push_back(std::atoll(argv[i]));
    if (counts.empty()) counts = {1000, 1000000};
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    for (std::int64_t count : counts) measure(self, count);
    return 0;
}
