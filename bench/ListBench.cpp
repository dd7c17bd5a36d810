// The address list: what the terminal receives for one page step against a full repaint, and the
// peak memory while the list pages through 1,000 and 1,000,000 addresses (its printing is
// PrintBench's). Run by hand:
//
//     build/bench/ListBench [TERM]      (default xterm-256color)
//
// The page step runs showAddressList on the ncurses front-end over a pseudo-terminal of 80 x 25;
// write() is counted where the front-end calls it, bytes and calls alike. Paging runs in child
// processes whose peak memory (VmHWM) counts from their own start.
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

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string_view(argv[1]) == "--page")
        return pageChild(argv[2], std::atoll(argv[3]));

    std::setlocale(LC_ALL, "C.UTF-8");
    setenv("TERM", argc > 1 ? argv[1] : "xterm-256color", 1);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    measurePageStep();
    std::printf("Peak memory (VmHWM of a child that only pages; goal: flat, under 16 MB)\n");
    for (std::int64_t records : {1000, 1000000}) measurePaging(self, records);
    return 0;
}
