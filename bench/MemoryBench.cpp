// Peak memory of the real screens on 1,000 and 1,000,000 addresses: browsing, the name search,
// the address list and label printing, each in a child process of its own whose peak (VmHWM,
// counted from its own start) it reports, beside a child that only sets up the front-end.
// Run by hand:
//
//     build/bench/MemoryBench [RECORDS ...]      (default: 1000 100000 1000000)
//
// The screens run on the ncurses front-end over an 80 x 25 pseudo-terminal, as in the program,
// with keys from a script and pauses that take no time:
//   browse  the browser steps through records 1 to 1,000, searches the last record's name
//           (which jumps to the end), steps back 1,000 records and forward again to the end;
//   search  the browser's name search for a name that no record has (the whole file);
//   list    the address list pages once through all addresses;
//   labels  framed labels in near-letter quality: the first 1,000 printed one after the
//           other, then the search for the last record, 999 records back, and the last
//           1,000 printed, all into the spool file LPT1.PRN.
// Each child runs 5 times; the figures are medians. Data lies in a temporary folder that is
// removed afterwards. Goal: the same peak for every size, under 16 MB.
#include <chrono>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/BenchData.h"
#include "bench/BenchProcesses.h"
#include "bench/BenchTerminals.h"
#include "output/AddressList.h"
#include "output/LabelPrinting.h"
#include "platform/Context.h"
#include "platform/CursesTerminal.h"
#include "records/AddressBrowser.h"

namespace {

using namespace kartolino;
using namespace kartolino::bench;
using Clock = std::chrono::steady_clock;

constexpr int runs = 5;
constexpr std::int64_t stretch = 1000;  // records stepped through at the start and the end

// The file choice and the settings keys.
KeyScript opening(std::string_view settings = "") {
    KeyScript keys;
    keys.type(benchName).type("\r").type(settings);
    return keys;
}

// S, the name, Enter; at the hit, any key but J ends the search there.
KeyScript& searchForLast(KeyScript& keys) {
    return keys.type("S").type(lastRecordName).type("\rn");
}

struct Activity {
    std::string_view name;
    std::function<KeyScript(std::int64_t records)> keys;
    std::function<void(Context&)> screen;
};

const std::vector<Activity>& activities() {
    static const std::vector<Activity> all = {
        {"nothing", [](std::int64_t) { return KeyScript(); }, [](Context&) {}},
        {"browse",
         [](std::int64_t) {
             KeyScript keys = opening();
             keys.press(character(' '), stretch - 1);
             searchForLast(keys);
             keys.press(extended(scan::pageUp), stretch).press(character(' '), stretch);
             return keys;
         },
         browseAddresses},
        {"search",
         [](std::int64_t) {
             KeyScript keys = opening();
             keys.type("S").type(missingNames[0]).type("\r");
             return keys;
         },
         browseAddresses},
        {"list",
         [](std::int64_t records) {
             KeyScript keys = opening();
             keys.press(character(' '), (records + 8) / 9 - 1);
             return keys;
         },
         showAddressList},
        {"labels",
         [](std::int64_t) {
             KeyScript keys = opening("1RN");
             keys.press(character('D'), stretch);
             searchForLast(keys);
             // D prints the record shown and shows the next: 999 back, and the last 1,000.
             keys.press(extended(scan::pageUp), stretch - 1).press(character('D'), stretch);
             return keys;
         },
         printLabels},
    };
    return all;
}

// Child: one activity on the address file in `directory`. Prints its seconds and peak KB, and
// fails when the screen ended before its keys did.
int activityChild(std::string_view name, const std::filesystem::path& directory,
                  std::int64_t records) {
    for (const Activity& activity : activities()) {
        if (activity.name != name) continue;
        KeyScript keys = activity.keys(records);
        const std::int64_t keyCount = keys.size();
        std::int64_t asked = 0;
        std::setlocale(LC_ALL, "C.UTF-8");
        setenv("TERM", "xterm-256color", 1);
        Pty pty;
        CursesTerminal real(pty.in, pty.out);
        ScriptedFrontEnd terminal(real, std::move(keys), false);
        terminal.beforeKey = [&asked] { ++asked; };
        BenchContext bench(terminal, directory);
        const auto start = Clock::now();
        activity.screen(bench.context);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        std::printf("%.4f %ld\n", seconds, peakOfThisProgram());
        if (asked < keyCount)
            std::fprintf(stderr, "%s: the screen ended after %lld of %lld keys\n",
                         std::string(name).c_str(), static_cast<long long>(asked),
                         static_cast<long long>(keyCount));
        return asked < keyCount ? 1 : 0;
    }
    return 2;
}

struct Figures {
    double seconds = 0;
    long peakKb = 0;
};

Figures measure(const std::string& self, const Activity& activity,
                const std::filesystem::path& directory, std::int64_t records) {
    std::vector<double> seconds;
    std::vector<long> peaks;
    for (int i = 0; i < runs; ++i) {
        std::filesystem::remove(directory / "LPT1.PRN");  // the spool file is appended to
        const Run run = spawn({self, "--run", std::string(activity.name), directory.string(),
                               std::to_string(records)},
                              true);
        double s = 0;
        long peak = 0;
        if (std::sscanf(run.output.c_str(), "%lf %ld", &s, &peak) != 2) std::exit(2);
        seconds.push_back(s);
        peaks.push_back(peak);
    }
    return {median(seconds), median(peaks)};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string_view(argv[1]) == "--run")
        return activityChild(argv[2], argv[3], std::atoll(argv[4]));
    std::vector<std::int64_t> counts;
    for (int i = 1; i < argc; ++i) counts.push_back(std::atoll(argv[i]));
    if (counts.empty()) counts = {1000, 100000, 1000000};
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();

    std::printf("Peak memory (VmHWM) of each screen, median of %d runs (goal: flat, < 16 MB)\n",
                runs);
    std::vector<std::vector<Figures>> table;
    for (std::int64_t count : counts) {
        const std::filesystem::path directory = makeTemporaryDirectory("kartolino-memorybench");
        writeAddresses(directory / benchFileName, count);
        spawn({"cat", (directory / benchFileName).string()}, false);  // into the page cache
        table.emplace_back();
        for (const Activity& activity : activities())
            table.back().push_back(measure(self, activity, directory, count));
        std::filesystem::remove_all(directory);
    }
    std::printf("%-10s", "");
    for (std::int64_t count : counts) std::printf(" %24lld records", static_cast<long long>(count));
    std::printf("\n");
    for (std::size_t a = 0; a < activities().size(); ++a) {
        std::printf("%-10s", std::string(activities()[a].name).c_str());
        for (std::size_t c = 0; c < counts.size(); ++c)
            std::printf(" %12ld KB %10.4f s", table[c][a].peakKb, table[c][a].seconds);
        std::printf("\n");
    }
    return 0;
}
