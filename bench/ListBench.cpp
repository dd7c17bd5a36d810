// The address list: what the terminal receives for one page step against a full repaint, the
// peak memory while the list pages through 1,000 and 1,000,000 addresses, and the speed of
// printing 10,000 addresses into the spool file against cat of a file of that size. Run by hand:
//
//     build/bench/ListBench [TERM]      (default xterm-256color)
//
// The page step runs showAddressList on the ncurses front-end over a pseudo-terminal of 80 x 25;
// write() is counted where the front-end calls it, bytes and calls alike. Paging and printing
// run in child processes whose peak memory (VmHWM) counts from their own start.
#include <poll.h>
#include <pty.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/BenchProcesses.h"
#include "output/AddressList.h"
#include "platform/AddressRecord.h"
#include "platform/Console.h"
#include "platform/Context.h"
#include "platform/CursesTerminal.h"
#include "platform/Files.h"
#include "platform/Printer.h"
#include "platform/Shell.h"

namespace {

// Every write() of this program on `countedFd` (the terminal's side of the pty) is counted with
// its bytes; `anyFile` counts those on every descriptor but the standard ones (in the printing
// child the spool file is the only file written with write()).
constexpr int anyFile = -2;
std::atomic<int> countedFd{-1};
std::atomic<long> writeCalls{0};
std::atomic<long> writtenBytes{0};

}  // namespace

// Stands in for the C library's write(): ncurses and the platform's own writes come here.
extern "C" ssize_t write(int fd, const void* buffer, size_t count) {
    const auto done = static_cast<ssize_t>(syscall(SYS_write, fd, buffer, count));
    if ((fd == countedFd || (countedFd == anyFile && fd > 2)) && done > 0) {
        ++writeCalls;
        writtenBytes += done;
    }
    return done;
}

namespace {

using namespace kartolino;
using namespace kartolino::bench;
using Clock = std::chrono::steady_clock;

constexpr std::string_view benchFileName = "BENCH.ETT";

// Addresses of every length of street up to 30, so that list lines differ from page to page.
void writeAddresses(const std::filesystem::path& file, std::int64_t count) {
    std::ofstream out(file, std::ios::binary);
    std::string chunk;
    for (std::int64_t n = 1; n <= count; ++n) {
        std::string record(addressRecordLength, ' ');
        auto put = [&](Field field, const std::string& text) {
            const FieldPlace& place = placeOf(field);
            record.replace(place.offset, std::min<std::size_t>(text.size(), place.width), text);
        };
        const std::string number = std::to_string(n);
        put(Field::firstName, "Vorname" + number);
        put(Field::lastName, "Nachname" + std::to_string(n * 7919 % 100000));
        put(Field::street, std::string(n % 20 + 1, 'W') + " " + number);
        put(Field::postCode, std::to_string(1000 + n % 9000));
        put(Field::city, "Stadt " + std::to_string(n % 500));
        chunk += record;
        if (chunk.size() >= (4u << 20) || n == count) {
            out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            chunk.clear();
        }
    }
}

// A front-end for the children: keys from a script, then `filler` until `fillers` have gone,
// then Esc; nothing is shown and pauses take no time.
class ScriptedTerminal : public Terminal {
  public:
    ScriptedTerminal(std::string script, char filler, std::int64_t fillers)
        : script_(std::move(script)), filler_(filler), fillers_(fillers) {}
    void present(const Screen&) override {}
    std::optional<KeyEvent> nextKey(std::optional<Millis>, int) override {
        char key = 27;
        if (next_ < script_.size())
            key = script_[next_++];
        else if (fillers_-- > 0)
            key = filler_;
        return KeyEvent{KeyEvent::Kind::character, static_cast<std::uint8_t>(key)};
    }
    void sleepUntil(Millis deadline) override { now_ = std::max(now_, deadline); }
    Millis now() override { return now_; }
    LocalTime localTime() override { return {2026, 5, 3, 9 * 3600}; }
    void beep() override {}

  private:
    std::string script_;
    std::size_t next_ = 0;
    char filler_;
    std::int64_t fillers_;
    Millis now_{0};
};

// Child: pages once through the whole list and ends it with Esc. Prints seconds and peak KB.
int pageChild(const std::filesystem::path& directory, std::int64_t records) {
    ScriptedTerminal terminal("bench\r", ' ', (records + 8) / 9 - 1);
    Console console(terminal);
    Files files(directory);
    Printer printer([] { return std::unique_ptr<PrinterPort>(); });
    NoShell shell;
    Context context{console, files, printer, shell};
    const auto start = Clock::now();
    showAddressList(context);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%.4f %ld\n", seconds, peakOfThisProgram());
    return 0;
}

// Child: prints the whole list on continuous paper into the spool file LPT1.PRN of the
// directory. Prints seconds, write() calls and bytes of the printing.
int spoolChild(const std::filesystem::path& directory) {
    ScriptedTerminal terminal("bench\rDe", ' ', 0);
    Console console(terminal);
    Files files(directory);
    Printer printer([&files] { return openPrinterPort(nullptr, files); });
    countedFd = anyFile;
    NoShell shell;
    Context context{console, files, printer, shell};
    const auto start = Clock::now();
    showAddressList(context);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%.4f %ld %ld\n", seconds, writeCalls.load(), writtenBytes.load());
    return 0;
}

std::filesystem::path makeDirectory() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "kartolino-listbench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::exit(2);
    }
    return pattern;
}

// Drains the pty so that the front-end never blocks on a full buffer.
class Drain {
  public:
    explicit Drain(int master)
        : thread_([master, this] {
              char buffer[4096];
              while (!stop_) {
                  pollfd fd{master, POLLIN, 0};
                  if (poll(&fd, 1, 20) > 0 && read(master, buffer, sizeof buffer) <= 0) break;
              }
          }) {}
    ~Drain() {
        stop_ = true;
        thread_.join();
    }

  private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The real front-end, with keys from a script; at each wait for a key it notes what the
// terminal received since the previous wait.
class MeasuredTerminal : public Terminal {
  public:
    struct Step {
        long calls, bytes;
    };
    MeasuredTerminal(CursesTerminal& real, std::string keys)
        : real_(real), keys_(std::move(keys)) {}
    void present(const Screen& screen) override {
        real_.present(screen);
        last = screen;
    }
    std::optional<KeyEvent> nextKey(std::optional<Millis>, int) override {
        steps.push_back({writeCalls - calls_, writtenBytes - bytes_});
        calls_ = writeCalls;
        bytes_ = writtenBytes;
        const char key = next_ < keys_.size() ? keys_[next_++] : 27;
        return KeyEvent{KeyEvent::Kind::character, static_cast<std::uint8_t>(key)};
    }
    void sleepUntil(Millis deadline) override { now_ = std::max(now_, deadline); }
    Millis now() override { return now_; }
    LocalTime localTime() override { return real_.localTime(); }
    void beep() override {}

    std::vector<Step> steps;  // one per key asked for
    Screen last;

  private:
    CursesTerminal& real_;
    std::string keys_;
    std::size_t next_ = 0;
    long calls_ = 0, bytes_ = 0;
    Millis now_{0};
};

struct Pty {
    int master = -1, slave = -1;
    Pty() {
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
            std::perror("openpty");
            std::exit(2);
        }
    }
};

void measurePageStep() {
    const std::filesystem::path directory = makeDirectory();
    writeAddresses(directory / benchFileName, 100);
    constexpr int pageSteps = 10;
    const std::string keys = "bench\r" + std::string(pageSteps, ' ');

    Pty pty;
    Drain drain(pty.master);
    std::FILE* in = fdopen(pty.slave, "r");
    std::FILE* out = fdopen(dup(pty.slave), "w");
    countedFd = fileno(out);
    std::vector<MeasuredTerminal::Step> steps;
    Screen listScreen;
    {
        CursesTerminal real(in, out);
        MeasuredTerminal terminal(real, keys);
        Console console(terminal);
        Files files(directory);
        Printer printer([] { return std::unique_ptr<PrinterPort>(); });
        NoShell shell;
        Context context{console, files, printer, shell};
        showAddressList(context);
        steps = terminal.steps;
        listScreen = terminal.last;
    }
    // The steps: one per typed key of the name, Enter (frame and first page), then the pages.
    std::vector<MeasuredTerminal::Step> pages(steps.end() - pageSteps, steps.end());
    std::sort(pages.begin(), pages.end(),
              [](const auto& a, const auto& b) { return a.bytes < b.bytes; });
    const auto& enter = steps[steps.size() - pageSteps - 1];

    // A full repaint of the last list page: a fresh front-end that draws it whole.
    Pty fresh;
    Drain freshDrain(fresh.master);
    std::FILE* freshIn = fdopen(fresh.slave, "r");
    std::FILE* freshOut = fdopen(dup(fresh.slave), "w");
    countedFd = fileno(freshOut);
    long repaintCalls = 0, repaintBytes = 0;
    {
        CursesTerminal real(freshIn, freshOut);
        const long callsBefore = writeCalls, bytesBefore = writtenBytes;
        real.present(listScreen);
        repaintCalls = writeCalls - callsBefore;
        repaintBytes = writtenBytes - bytesBefore;
    }
    countedFd = -1;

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
        repaintBytes, repaintCalls);
    std::fclose(in);
    std::fclose(out);
    std::fclose(freshIn);
    std::fclose(freshOut);
    std::filesystem::remove_all(directory);
}

void measurePaging(const std::string& self, std::int64_t records) {
    const std::filesystem::path directory = makeDirectory();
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
    const std::filesystem::path directory = makeDirectory();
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
