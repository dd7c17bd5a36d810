// Bytes and write() calls that one step of the real screens sends to the terminal: the address
// browser and the label browser a record forward and back, the address list a page on, each
// against the same screen drawn whole by a fresh front-end. Run by hand:
//
//     build/bench/StepBytes [TERM]      (default xterm-256color)
//
// Each screen runs on the ncurses front-end over an 80 x 25 pseudo-terminal with keys from a
// script, on 100 addresses whose neighbours differ in every field; write() is counted where
// the front-end calls it. The figures are the same on every run. Exits with 1 when a frame
// takes more than one write or a browser step between two records 200 bytes or more.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/BenchData.h"
#include "bench/CountedWrites.h"
#include "output/AddressList.h"
#include "output/LabelPrinting.h"
#include "records/AddressBrowser.h"

namespace {

using namespace kartolino;
using namespace kartolino::bench;

constexpr int stepsEachWay = 10;

struct Steps {
    const char* what;
    std::vector<WriteCount> frames;
};

struct Figures {
    bool oneWriteEach = true;
    long largestBrowserStep = 0;
};

// The frames that keys `first` to `first + count - 1` of the script brought.
std::vector<WriteCount> framesOfKeys(const ScreenRun& run, std::size_t first, std::size_t count) {
    if (run.steps.size() < first + count + 1) {
        std::fprintf(stderr, "the screen asked for %zu keys, not %zu\n", run.steps.size(),
                     first + count + 1);
        std::exit(2);
    }
    return {run.steps.begin() + static_cast<long>(first) + 1,
            run.steps.begin() + static_cast<long>(first + count) + 1};
}

void print(const Steps& steps, Figures& figures, bool browserStep) {
    std::vector<long> bytes, calls;
    for (const WriteCount& frame : steps.frames) {
        bytes.push_back(frame.bytes);
        calls.push_back(frame.calls);
        if (frame.calls != 1) figures.oneWriteEach = false;
        if (browserStep)
            figures.largestBrowserStep = std::max(figures.largestBrowserStep, frame.bytes);
    }
    const auto [fewest, most] = std::minmax_element(bytes.begin(), bytes.end());
    std::printf(
        "  %-36s %5ld bytes, %ld write() (median of %zu; %ld to %ld bytes, %ld to %ld "
        "writes)\n",
        steps.what, median(bytes), median(calls), bytes.size(), *fewest, *most,
        *std::min_element(calls.begin(), calls.end()),
        *std::max_element(calls.begin(), calls.end()));
}

void printWhole(const char* what, const WriteCount& frame, Figures& figures) {
    if (frame.calls != 1) figures.oneWriteEach = false;
    std::printf("  %-36s %5ld bytes, %ld write()\n", what, frame.bytes, frame.calls);
}

// The screen shows `text` (UTF-8) in one of its rows, else the keys went astray.
void expectShown(const Screen& screen, std::string_view text) {
    if (text.empty()) return;
    for (int row = 1; row <= screenRows; ++row)
        if (screen.rowText(row).find(text) != std::string::npos) return;
    std::fprintf(stderr, "the screen does not show \"%s\" at the end\n", std::string(text).c_str());
    std::exit(2);
}

// A screen that opens the bench file, takes the `settings` keys, then steps `stepsEachWay`
// times with `forward` and, when `back` is given, as often with it; it ends showing `atEnd`
// (empty: anything).
void measure(const std::filesystem::path& directory, const char* title,
             const std::function<void(Context&)>& screen, std::string_view settings,
             KeyEvent forward, std::optional<KeyEvent> back, const char* forwardStep,
             const char* backStep, std::string_view atEnd, Figures& figures) {
    const bool browserSteps = back.has_value();
    KeyScript keys;
    keys.type(benchName).type("\r").type(settings).press(forward, stepsEachWay);
    if (back) keys.press(*back, stepsEachWay);
    const std::size_t opened = benchName.size() + 1 + settings.size();
    const ScreenRun run = runOnPty(directory, keys, screen);
    expectShown(run.last, atEnd);

    std::printf("%s\n", title);
    printWhole("screen built, first record shown", run.steps[opened], figures);
    print({forwardStep, framesOfKeys(run, opened, stepsEachWay)}, figures, browserSteps);
    if (back)
        print({backStep, framesOfKeys(run, opened + stepsEachWay, stepsEachWay)}, figures,
              browserSteps);
    printWhole("the last screen drawn whole", drawnWhole(run.last), figures);
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "C.UTF-8");
    setenv("TERM", argc > 1 ? argv[1] : "xterm-256color", 1);
    const std::filesystem::path directory = makeTemporaryDirectory("kartolino-stepbytes");
    writeAddresses(directory / benchFileName, 100);
    const KeyEvent pageUp = extended(scan::pageUp);

    std::printf("TERM=%s, 100 addresses, the ncurses front-end on an 80 x 25 pty\n",
                std::getenv("TERM"));
    Figures figures;
    measure(directory, "Address browser (Suchen & Ändern)", browseAddresses, "", character(' '),
            pageUp, "one step, record n to n + 1", "one step back (PgUp), n + 1 to n",
            "Adress - Nr.:  1 ", figures);
    measure(directory, "Label browser (size 1, framed, NLQ)", printLabels, "1RN", character(' '),
            pageUp, "one step, record n to n + 1", "one step back (PgUp), n + 1 to n",
            "Adress - Nr.:   1 ", figures);
    measure(directory, "Address list", showAddressList, "", character(' '), std::nullopt,
            "one page on (9 addresses)", "", "", figures);
    std::filesystem::remove_all(directory);

    std::printf("one write per frame: %s; browser steps under 200 bytes: %s (largest %ld)\n",
                figures.oneWriteEach ? "yes" : "NO",
                figures.largestBrowserStep < 200 ? "yes" : "NO", figures.largestBrowserStep);
    return figures.oneWriteEach && figures.largestBrowserStep < 200 ? 0 : 1;
}
