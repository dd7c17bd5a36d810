// The printer channel: how many write() calls and how long printing the address list takes into
// the spool file, against `cat` of the printed file into the same folder; and how many write()
// calls a label takes against its number of lines. Run by hand:
//
//     build/bench/PrintBench [RECORDS ...]      (default 10000 1000000)
//
// Goals: the list of 1,000,000 addresses within 3 x `cat` of its spool file, a label in at most
// its number of lines in writes; the bench exits with 1 when one is missed. The list is printed
// on continuous paper (as from the list screen with D and E) by a child process into LPT1.PRN of
// a temporary folder, which is removed afterwards; write() is counted where the printer port
// calls it. The time is the whole child, process start and file choice included, as `cat`'s is;
// each round runs the printing and then `cat`, and the ratio is the median of the rounds'.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "bench/BenchData.h"
#include "bench/BenchProcesses.h"
#include "bench/BenchTerminals.h"
#include "bench/CountedWrites.h"
#include "output/AddressList.h"
#include "output/LabelOutput.h"

namespace {

using namespace kartolino;
using namespace kartolino::bench;

// Child: prints the whole list on continuous paper into the spool file of the directory.
// Prints the write() calls and bytes of the printing.
int listChild(const std::filesystem::path& directory) {
    ScriptedTerminal terminal(KeyScript().type(benchName).type("\rDe"));
    BenchContext bench(terminal, directory);
    countedFd = anyFile;
    showAddressList(bench.context);
    std::printf("%ld %ld\n", writeCalls.load(), writtenBytes.load());
    return 0;
}

struct ListFigures {
    std::int64_t records = 0;
    double seconds = 0, cat = 0;               // medians
    double ratio = 0, fewest = 1e9, most = 0;  // median, lowest and highest of the rounds
    long calls = 0, bytes = 0;
};

ListFigures measureList(const std::string& self, std::int64_t records) {
    const int rounds = records > 100000 ? 7 : 11;
    const std::filesystem::path directory = makeTemporaryDirectory("kartolino-printbench");
    writeAddresses(directory / benchFileName, records);
    spawn({"cat", (directory / benchFileName).string()}, false);  // into the page cache
    const std::filesystem::path spool = directory / "LPT1.PRN";
    const std::string copy = (directory / "COPY.PRN").string();
    ListFigures figures{records};
    std::vector<double> printing, cat, ratios;
    for (int i = 0; i < rounds; ++i) {
        // In turn, each into a file that is not there yet (the spool file is appended to).
        std::filesystem::remove(spool);
        const Run run = spawn({self, "--list", directory.string()}, true);
        std::sscanf(run.output.c_str(), "%ld %ld", &figures.calls, &figures.bytes);
        std::filesystem::remove(copy);
        const Run copied = spawn({"cat", spool.string()}, false, copy.c_str());
        printing.push_back(run.seconds);
        cat.push_back(copied.seconds);
        ratios.push_back(run.seconds / copied.seconds);
    }
    figures.seconds = median(printing);
    figures.cat = median(cat);
    figures.ratio = median(ratios);
    figures.fewest = *std::min_element(ratios.begin(), ratios.end());
    figures.most = *std::max_element(ratios.begin(), ratios.end());
    std::filesystem::remove_all(directory);
    return figures;
}

struct LabelFigures {
    long lines = 0, calls = 0;
};

// One label into the spool file of `directory`: alone in its job, or after `before` labels of
// the same job (as the label browser prints one after the other).
LabelFigures measureLabel(const std::filesystem::path& directory, const LabelSettings& settings,
                          int before) {
    const LabelAddress address{blankFilled("Hans-Christoph", 15), blankFilled("Müller"_cp, 15),
                               blankFilled("Hauptstraße 12"_cp, 30), "5000",
                               blankFilled("Köln"_cp, 15)};
    const std::filesystem::path spool = directory / "LPT1.PRN";
    std::filesystem::remove(spool);
    Files files(directory);
    Printer printer([&] { return openPrinterPort(nullptr, files); });
    for (int i = 0; i < before; ++i) printOneLabel(printer, settings, address);
    countedFd = anyFile;
    const WriteCount start = writesSoFar();
    printOneLabel(printer, settings, address);
    const WriteCount sent = writesSoFar() - start;
    countedFd = -1;
    printer.close();
    std::ifstream in(spool, std::ios::binary);
    in.seekg(-sent.bytes, std::ios::end);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return {static_cast<long>(std::count(bytes.begin(), bytes.end(), '\n')), sent.calls};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string_view(argv[1]) == "--list") return listChild(argv[2]);

    std::vector<std::int64_t> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atoll(argv[i]));
    if (sizes.empty()) sizes = {10000, 1000000};
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    bool met = true;

    std::printf("The list on continuous paper into LPT1.PRN, against cat of it (medians)\n");
    for (std::int64_t records : sizes) {
        const ListFigures f = measureList(self, records);
        std::printf(
            "  %8lld addresses: %ld bytes in %ld write() calls (%.4f per address), %.4f s; "
            "cat %.4f s; %.2f x cat (%.2f to %.2f)\n",
            static_cast<long long>(records), f.bytes, f.calls,
            static_cast<double>(f.calls) / static_cast<double>(records), f.seconds, f.cat, f.ratio,
            f.fewest, f.most);
        if (records >= 1000000 && f.ratio > 3) met = false;
    }

    std::printf("One label into LPT1.PRN: write() calls against its lines\n");
    const std::filesystem::path directory = makeTemporaryDirectory("kartolino-printbench");
    for (const LabelSize& size : labelSizes) {
        for (FrameStyle style : {FrameStyle::framed, FrameStyle::plain}) {
            const LabelSettings settings{size, style, nlqOn};
            const LabelFigures alone = measureLabel(directory, settings, 0);
            const LabelFigures later = measureLabel(directory, settings, 99);
            std::printf(
                "  size %c %-6s %2ld lines: %ld writes as a job's first, %ld as its 100th\n",
                size.legend[2], style == FrameStyle::framed ? "framed" : "plain", alone.lines,
                alone.calls, later.calls);
            if (alone.calls > alone.lines || later.calls > later.lines) met = false;
        }
    }
    std::filesystem::remove_all(directory);
    std::printf(met ? "Every goal is met.\n" : "A goal is missed.\n");
    return met ? 0 : 1;
}
