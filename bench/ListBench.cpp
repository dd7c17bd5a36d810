// The address list: what the terminal receives for one page step against a full repaint, the
// peak memory while the list pages through 1,000 and 1,000,000 addresses, and the speed of
// printing 10,000 addresses into the spool file against cat of a file of that size. Run by hand:
//
//     build/bench/ListBench [TERM]      (default xterm-256color)
//
// The page step runs showAddressList on the ncurses front-end over a pseudo-terminal of 80 x 25;
// write() is counted where the front-end calls it, bytes and calls alike. Paging and printing
// run in child processes whose peak memory (VmHWM) counts from their own start.
#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "bench/BenchData.h"
#include "bench/BenchProcesses.h"
#include "bench/BenchTerminals.h"
#include "bench/CountedWrites.h"
#include "output/AddressList.h"

namespace {

using namespace kartolino;
using namespace kartolino::bench;
using Clock = std::chrono::steady_clock;

// Child: pages once through the whole list and ends it with Esc. Prints seconds and peak KB.
int pageChild(const std::filesystem::path& directory, std::int64_t records) {
    ScriptedTerminal terminal(
        KeyScript().type(benchName).type("\r").press(character(' '), (records + 8) / 9 - 1));
    BenchContext bench(terminal, directory);
    const auto start = Clock::now();
    showAddressList(bench.context);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%.4f %ld\n", seconds, peakOfThisProgram());
    return 0;
}

// Child: prints the whole list on continuous paper into the spool file LPT1.PRN of the
// directory. Prints seconds, write() calls and bytes of the printing.
int spoolChild(const std::filesystem::path& directory) {
    ScriptedTerminal terminal(KeyScript().type(benchName).type("\rDe"));
    BenchContext bench(terminal, directory);
    countedFd = anyFile;
    const auto start = Clock::now();
    showAddressList(bench.context);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%.4f %ld %ld\n", seconds, writeCalls.load(), writtenBytes.load());
    return 0;
}

void measurePageStep() {
    const std::filesystem::path directory = makeTemporaryDirectory("kartolino-listbench");
    writeAddresses(directory / benchFileName, 100);
    constexpr int pageSteps = 10;
    const ScreenRun run =
        runOnPty(directory, KeyScript().type(benchName).type("\r").press(character(' '), pageSteps),
                 showAddressList);
    // The steps: one per typed key of the name, Enter (frame and first page), then the pages.
    std::vector<WriteCount> pages(run.steps.end() - pageSteps, run.steps.end());
    std::sort(pages.begin(), pages.end(),
              [](const auto& a, const auto& b) { return a.bytes < b.bytes; });
    const WriteCount& enter = run.steps[run.steps.size() - pageSteps - 1];
    // A full repaint of the last list page: a fresh front-end that draws it whole.
    const WriteCount repaint = drawnWhole(run.last);

    std::printf("TERM=%s, the list of 100 addresses on the ncurses front-end\n",
                std::getenv("TERM"));
    std::printf(
        "  one page step:     %ld bytes in %ld write() calls (median of %d steps; %ld to %ld "
        "bytes)\n",
        pages[pageSteps / 2].bytes, pages[pageSteps / 2].calls, pageSteps, pages.front().bytes,
        pages.back().bytes);
    std::printf("  frame and page 1:  %ld bytes in %ld write() calls\n", enter.bytes, enter.calls);
    std::printf(
        "  full repaint:      %ld bytes in %ld write() calls (the same page, drawn whole)\n",
        repaint.bytes, repaint.calls);
    std::filesystem::remove_all(directory);
}

void measurePaging(const std::string& self, std::int64_t records) {
    const std::filesystem::path directory = makeTemporaryDirectory("kartolino-listbench");
    writeAddresses(directory / benchFileName, records);
    spawn({"cat", (directory / benchFileName).string()}, false);  // into the page cache
    const Run run = spawn({self, "--page", directory.string(), std::to_string(records)}, true);
    double seconds = 0;
    long peak = 0;
    std::sscanf(run.output.c_str(), "%lf %ld", &seconds, &peak);
    std::printf("  paging %9lld addresses (%lld pages): peak %ld KB, %.2f s\n",
                static_cast<long long>(records), static_cast<long long>((records + 8) / 9), peak,
                seconds);
    std::filesystem::remove_all(directory);
}

void measureSpool(const std::string& self, std::int64_t records) {
    constexpr int runs = 5;
    const std::filesystem::path directory = makeTemporaryDirectory("kartolino-listbench");
    writeAddresses(directory / benchFileName, records);
    const std::filesystem::path spool = directory / "LPT1.PRN";
    double best = 1e9, bestWhole = 1e9;
    long calls = 0, bytes = 0;
    for (int i = 0; i < runs; ++i) {
        std::filesystem::remove(spool);  // the spool file is appended to
        const Run run = spawn({self, "--spool", directory.string()}, true);
        double seconds = 0;
        std::sscanf(run.output.c_str(), "%lf %ld %ld", &seconds, &calls, &bytes);
        best = std::min(best, seconds);
        bestWhole = std::min(bestWhole, run.seconds);
    }
    const auto size = static_cast<double>(std::filesystem::file_size(spool));
    const std::string copy = (directory / "COPY.PRN").string();
    double cat = 1e9;
    for (int i = 0; i < runs; ++i)
        cat = std::min(cat, spawn({"cat", spool.string()}, false, copy.c_str()).seconds);
    std::printf(
        "  printing %lld addresses into LPT1.PRN: %.0f bytes (%ld in %ld write() calls) in "
        "%.4f s, %.1f MB/s (%.4f s with the process start)\n",
        static_cast<long long>(records), size, bytes, calls, best, size / best / 1e6, bestWhole);
    std::printf(
        "  cat of the same %.0f bytes into the same folder: %.4f s, %.1f MB/s "
        "(cat includes its process start; best of %d)\n",
        size, cat, size / cat / 1e6, runs);
    std::filesystem::remove_all(directory);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string_view(argv[1]) == "--page")
        return pageChild(argv[2], std::atoll(argv[3]));
    if (argc == 3 && std::string_view(argv[1]) == "--spool") return spoolChild(argv[2]);

    std::setlocale(LC_ALL, "C.UTF-8");
    setenv("TERM", argc > 1 ? argv[1] : "xterm-256color", 1);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    measurePageStep();
    std::printf("Peak memory (VmHWM of a child that only pages; goal: flat, under 16 MB)\n");
    for (std::int64_t records : {1000, 1000000}) measurePaging(self, records);
    std::printf("Printing the list on continuous paper\n");
    measureSpool(self, 10000);
    return 0;
}
