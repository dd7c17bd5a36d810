// kartolino-pdf laying label runs onto sheets of 3 x 8 labels (Zweckform 3474) against the
// same runs on continuous paper: 1,000, 10,000 and 50,000 framed labels of size 2 as the
// program prints them. Each conversion runs in turn with its peer, ROUNDS times (5 by default);
// the medians of the time, the highest peak memory, and the median ratio to the continuous run
// of the same round. Memory should stay that of one sheet whatever the count.
//
// SheetBench [FOLDER [ROUNDS]] — the spools go into a fresh folder inside FOLDER (default
// /tmp), which is removed afterwards; kartolino-pdf is looked for beside the bench folder
// (build/). Without glabels-data the sheet comes from the tests' template of the same
// measures.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchData.h"
#include "bench/BenchProcesses.h"
#include "tests/tools/PrintedLabels.h"

namespace {

namespace fs = std::filesystem;
using namespace kartolino;

// Continuous paper takes at most 10,000 pages: 80,000 labels of size 2.
constexpr int counts[] = {1000, 10000, 50000};

std::string spoolName(int count) {
    return "labels-" + std::to_string(count) + ".prn";
}

// The spools, written by a child process: the peak memory that the kernel reports for a
// spawned command includes that of the process it was spawned from until its exec, so the
// bench itself stays small.
void writeSpools(const fs::path& dir) {
    const pid_t child = ::fork();
    if (child == 0) {
        const test::LabelStyle size2{2, true, true};
        for (int count : counts) {
            std::ofstream out(dir / spoolName(count), std::ios::binary);
            for (int first = 1; first <= count; first += 1000)
                out << test::printedLabels(size2, std::min(1000, count - first + 1), first);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::exit(2);
}

struct Figures {
    std::vector<double> seconds;
    long peakKb = 0;
};

void add(Figures& f, const bench::Run& run) {
    f.seconds.push_back(run.seconds);
    f.peakKb = std::max(f.peakKb, run.maxRssKb);
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path build = fs::canonical("/proc/self/exe").parent_path().parent_path();
    const std::string pdf = (build / "kartolino-pdf").string();
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const fs::path dir =
        kartolino::bench::makeTemporaryDirectory("kartolino-sheets", argc > 1 ? argv[1] : "/tmp");
    std::string sheet = "Zweckform 3474";
    if (!fs::exists("/usr/share/libglabels-3.0/templates")) {
        const fs::path fixtures = fs::path(__FILE__).parent_path().parent_path() / "tests" /
                                  "tools" / "fixtures" / "label-templates";
        ::setenv("KARTOLINO_LABEL_TEMPLATES", fixtures.c_str(), 1);
        sheet = "Probe 3474";
    }
    writeSpools(dir);
    std::printf("kartolino-pdf from %s, sheet %s, medians of %d rounds\n\n", pdf.c_str(),
                sheet.c_str(), rounds);
    std::printf("%-34s %9s %9s %8s %10s %10s\n", "framed labels of size 2", "seconds", "peak MB",
                "x cont.", "PDF KB", "spool KB");
    for (int count : counts) {
        const std::string spool = (dir / spoolName(count)).string();
        const std::string continuousPdf = (dir / "continuous.pdf").string();
        const std::string sheetsPdf = (dir / "sheets.pdf").string();
        Figures continuous, sheets;
        std::vector<double> ratios;
        for (int round = 0; round < rounds; ++round) {
            fs::remove(continuousPdf);
            fs::remove(sheetsPdf);
            ::sync();
            const bench::Run a = bench::spawn({pdf, spool, "-o", continuousPdf}, false);
            ::sync();
            const bench::Run b =
                bench::spawn({pdf, spool, "--sheet", sheet, "-o", sheetsPdf}, false);
            if (!fs::exists(continuousPdf) || !fs::exists(sheetsPdf)) {
                std::fprintf(stderr, "kartolino-pdf failed on %d labels\n", count);
                return 1;
            }
            add(continuous, a);
            add(sheets, b);
            ratios.push_back(b.seconds / a.seconds);
        }
        auto line = [&](const char* what, const Figures& f, const std::string& out,
                        const char* ratio) {
            char name[64];
            std::snprintf(name, sizeof name, "%d, %s", count, what);
            std::printf("%-34s %9.3f %9.1f %8s %10ju %10ju\n", name, bench::median(f.seconds),
                        static_cast<double>(f.peakKb) / 1024.0, ratio, fs::file_size(out) / 1024,
                        fs::file_size(spool) / 1024);
        };
        char ratio[16];
        std::snprintf(ratio, sizeof ratio, "%.2f x", bench::median(ratios));
        line("continuous paper", continuous, continuousPdf, "");
        line("3 x 8 sheets", sheets, sheetsPdf, ratio);
    }
    fs::remove_all(dir);
    return 0;
}
