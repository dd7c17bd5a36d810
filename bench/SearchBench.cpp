// The name search on a large address file, against grep on the same addresses as text lines
// and against cat of the address file (the read limit), and what the user waits for a miss.
// Run by hand:
//
//     build/bench/SearchBench [records ...]      (default: 1000 1000000)
//
// For each size it writes an address file and a text file with the same records one per line
// into a temporary directory, warms the page cache, and times each contender as a child
// process, taking turns so that every peer sees the same machine; the figures are medians of
// 7 runs. The search child runs searchByName on a headless console and also reports the time
// inside the search and its peak memory (VmHWM). The wait child runs the browser on the real
// front-end over an 80 x 25 pseudo-terminal with real pauses: from the Enter that ends the
// name until the notice " Name nicht gefunden " is on the terminal, and until the browser
// shows record 1 again and waits for the next key (the notice stands for 1 second).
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
#include "platform/Context.h"
#include "platform/CursesTerminal.h"
#include "records/AddressBrowser.h"
#include "records/AddressFile.h"
#include "records/NameSearch.h"

namespace {

using namespace kartolino;
using namespace kartolino::bench;
using Clock = std::chrono::steady_clock;

constexpr std::string_view textFileName = "BENCH.TXT";
constexpr int runs = 7;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The child: one search through searchByName on a headless console, nothing else.
int runSearch(const std::filesystem::path& directory, std::string_view name) {
    KeyScript keys;
    keys.type(name).type("\r");
    ScriptedTerminal terminal(std::move(keys));
    BenchContext bench(terminal, directory);
    AddressFile file = AddressFile::open(bench.files, benchFileName);
    std::int64_t recordNumber = 7;
    const auto start = Clock::now();
    searchByName(bench.context, file, recordNumber);
    std::printf("%.6f %ld\n", secondsSince(start), peakOfThisProgram());
    return recordNumber == 1 ? 0 : 1;
}

// The child: the browser on the real front-end, S, the name and Enter; the times from that
// Enter to the notice's pause and to the next wait for a key.
int runWait(const std::filesystem::path& directory, std::string_view name) {
    std::setlocale(LC_ALL, "C.UTF-8");
    setenv("TERM", "xterm-256color", 1);
    KeyScript keys;
    keys.type(benchName).type("\r").type("S").type(name).type("\r");
    const std::int64_t enter = keys.size();  // the Enter after the name is key enter - 1
    Pty pty;
    CursesTerminal real(pty.in, pty.out);
    ScriptedFrontEnd terminal(real, std::move(keys), true);
    std::int64_t asked = 0;
    Clock::time_point entered;
    double toNotice = -1, toBrowser = -1;
    terminal.beforeKey = [&] {
        if (asked == enter) toBrowser = secondsSince(entered);
        if (++asked == enter) entered = Clock::now();
    };
    terminal.beforePause = [&] {
        if (asked == enter && toNotice < 0) toNotice = secondsSince(entered);
    };
    BenchContext bench(terminal, directory);
    browseAddresses(bench.context);
    std::printf("%.6f %.6f\n", toNotice, toBrowser);
    return toNotice >= 0 && toBrowser >= 0 ? 0 : 1;
}

struct Peer {
    std::vector<std::string> arguments;
    bool keepOutput;  // else into /dev/null, which cat still reads and writes to
    std::vector<double> seconds;
    std::string output;  // of the last run
};

void measure(const std::string& self, std::int64_t count) {
    const std::filesystem::path directory = makeTemporaryDirectory("kartolino-searchbench");
    // Another child writes the data, so that this program stays small.
    spawn({self, "--write", directory.string(), std::to_string(count)}, false);
    const std::string records = (directory / benchFileName).string();
    const std::string lines = (directory / textFileName).string();
    spawn({"cat", records}, false);  // into the page cache
    spawn({"cat", lines}, false);

    std::printf("%9lld records, %.1f MB; medians of %d runs, taking turns\n",
                static_cast<long long>(count),
                static_cast<double>(std::filesystem::file_size(records)) / 1e6, runs);
    for (std::string_view name : missingNames) {
        const std::string text(name);
        std::vector<Peer> peers = {
            {{"cat", records}, false, {}, {}},
            {{self, "--search", directory.string(), text}, true, {}, {}},
            {{"grep", "-c", "-F", text, lines}, true, {}, {}},
            {{self, "--wait", directory.string(), text}, true, {}, {}},
        };
        std::vector<double> inSearch, toNotice, toBrowser;
        std::vector<long> peaks;
        for (int i = 0; i < runs; ++i) {
            for (Peer& peer : peers) {
                const Run run = spawn(peer.arguments, peer.keepOutput);
                peer.seconds.push_back(run.seconds);
                peer.output = run.output;
            }
            double seconds = 0, notice = 0, browser = 0;
            long peak = 0;
            std::sscanf(peers[1].output.c_str(), "%lf %ld", &seconds, &peak);
            std::sscanf(peers[3].output.c_str(), "%lf %lf", &notice, &browser);
            inSearch.push_back(seconds);
            peaks.push_back(peak);
            toNotice.push_back(notice);
            toBrowser.push_back(browser);
        }
        const double cat = median(peers[0].seconds), ours = median(peers[1].seconds),
                     grep = median(peers[2].seconds);
        std::printf("  %-10s cat of the address file %.4f s; grep -c -F %.4f s (count %s)\n",
                    text.c_str(), cat, grep,
                    peers[2].output.substr(0, peers[2].output.find('\n')).c_str());
        std::printf(
            "  %-10s searchByName %.4f s with its process (%.4f s in the search; peak %ld KB)"
            ": %.2f x grep, %.2f x cat\n",
            "", ours, median(inSearch), median(peaks), ours / grep, ours / cat);
        std::printf(
            "  %-10s the user waits from Enter: %.4f s for the notice, %.4f s for the browser "
            "again\n",
            "", median(toNotice), median(toBrowser));
    }
    std::filesystem::remove_all(directory);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string_view(argv[1]) == "--search") return runSearch(argv[2], argv[3]);
    if (argc == 4 && std::string_view(argv[1]) == "--wait") return runWait(argv[2], argv[3]);
    if (argc == 4 && std::string_view(argv[1]) == "--write") {
        const std::filesystem::path directory = argv[2];
        writeAddresses(directory / benchFileName, std::atoll(argv[3]), directory / textFileName);
        return 0;
    }
    std::vector<std::int64_t> counts;
    for (int i = 1; i < argc; ++i) counts.push_back(std::atoll(argv[i]));
    if (counts.empty()) counts = {1000, 1000000};
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    for (std::int64_t count : counts) measure(self, count);
    return 0;
}
