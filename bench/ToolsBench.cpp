// The companion tools on large inputs: kartolino-pdf on the spool of a list of 10,000 addresses
// and of 1,000 framed labels against paps on the same text, and kartolino-export and
// kartolino-import on 1,000,000 records against cat of the address file. Each command runs in
// turn with its peer, ROUNDS times (5 by default), after a sync, so that both meet the same
// load and no run pays for an earlier one's writing; the medians of its time and of its
// processor time (all its threads), its highest peak memory, and the median of its ratio to
// the peer of the same round. A run ten times smaller beside each shows whether memory grows
// with the input.
//
// ToolsBench [FOLDER [ROUNDS]] — the data go into a fresh folder inside FOLDER (default /tmp),
// which is removed afterwards; the tools are looked for beside the bench folder (build/).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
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
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "bench/BenchData.h"
#include "support/RealPrinting.h"
#include "tools/PaperLines.h"

namespace {

namespace fs = std::filesystem;
using namespace kartolino;

struct Measure {
    double seconds = 0;
    double processorSeconds = 0;  // user and system time of all its threads
    long peakKilobytes = 0;
    bool ok = true;
};

// Runs the commands for the measurements. It is forked before the bench builds its data: the
// kernel counts a process's peak memory across exec, so a command forked from the bench itself
// would be charged with the bench's own memory.
class Launcher {
  public:
    Launcher() {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) std::abort();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            serve(fds[1]);
            ::_exit(0);
        }
        ::close(fds[1]);
        fd_ = fds[0];
    }
    ~Launcher() {
        ::close(fd_);
        ::waitpid(pid_, nullptr, 0);
    }

    // `words`: folder, standard input, standard output, then the command and its arguments.
    Measure once(const std::vector<std::string>& words) {
        std::string request;
        for (const std::string& w : words) request += w + '\0';
        std::uint32_t size = static_cast<std::uint32_t>(request.size());
        if (::write(fd_, &size, sizeof size) != sizeof size ||
            ::write(fd_, request.data(), size) != static_cast<ssize_t>(size))
            std::abort();
        Measure m;
        if (::read(fd_, &m, sizeof m) != sizeof m) std::abort();
        return m;
    }

  private:
    static void serve(int fd) {
        for (;;) {
            std::uint32_t size = 0;
            if (::read(fd, &size, sizeof size) != sizeof size) return;
            std::string request(size, '\0');
            for (std::size_t got = 0; got < size;) {
                ssize_t n = ::read(fd, request.data() + got, size - got);
                if (n <= 0) return;
                got += static_cast<std::size_t>(n);
            }
            std::vector<char*> words;
            for (std::size_t at = 0; at < request.size(); at = request.find('\0', at) + 1)
                words.push_back(request.data() + at);
            words.push_back(nullptr);
            auto start = std::chrono::steady_clock::now();
            pid_t child = ::fork();
            if (child == 0) {
                int input = ::open(words[1], O_RDONLY);
                int output = ::open(words[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
                int quiet = ::open("/dev/null", O_WRONLY);
                if (::chdir(words[0]) != 0 || input < 0 || output < 0 || quiet < 0) ::_exit(126);
                ::dup2(input, 0);
                ::dup2(output, 1);
                ::dup2(quiet, 2);
                ::execvp(words[3], words.data() + 3);
                ::_exit(127);
            }
            int status = 0;
            rusage usage{};
            ::wait4(child, &status, 0, &usage);
            Measure m;
            m.seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            auto seconds = [](const timeval& t) {
                return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
            };
            m.processorSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
            m.peakKilobytes = usage.ru_maxrss;
            m.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            if (::write(fd, &m, sizeof m) != sizeof m) return;
        }
    }
    pid_t pid_ = -1;
    int fd_ = -1;
};

// A command as a run of the bench: its words, in `folder`, standard output into a new file
// `out`, after `before` (not timed).
struct Command {
    std::string name;
    std::vector<std::string> words;
    std::string out = "/dev/null";
    std::function<void()> before = nullptr;
    int peer = -1;  // the command of the same list that it is measured against
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Runs the commands one after the other, `rounds` times, and reports each.
void inTurn(Launcher& launcher, const fs::path& folder, const std::vector<Command>& commands,
            int rounds) {
    std::vector<std::vector<Measure>> runs(commands.size());
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t c = 0; c < commands.size(); ++c) {
            const Command& command = commands[c];
            if (command.before) command.before();
            // Truncating an earlier run's output would be charged to this one.
            if (command.out != "/dev/null") fs::remove(command.out);
            ::sync();
            std::vector<std::string> words{folder.string(), "/dev/null", command.out};
            words.insert(words.end(), command.words.begin(), command.words.end());
            runs[c].push_back(launcher.once(words));
        }
    }
    for (std::size_t c = 0; c < commands.size(); ++c) {
        std::vector<double> seconds, processor, ratios;
        long peak = 0;
        bool ok = true;
        for (std::size_t r = 0; r < runs[c].size(); ++r) {
            const Measure& m = runs[c][r];
            seconds.push_back(m.seconds);
            processor.push_back(m.processorSeconds);
            peak = std::max(peak, m.peakKilobytes);
            ok = ok && m.ok;
            if (commands[c].peer >= 0)
                ratios.push_back(m.seconds /
                                 runs[static_cast<std::size_t>(commands[c].peer)][r].seconds);
        }
        std::printf("%-56s %7.3f s  cpu %6.3f s %7.1f MB", commands[c].name.c_str(),
                    median(seconds), median(processor), static_cast<double>(peak) / 1024.0);
        if (!ratios.empty()) {
            std::printf("  %5.2f x %s (%.2f to %.2f)", median(ratios),
                        commands[static_cast<std::size_t>(commands[c].peer)].words[0].c_str(),
                        *std::min_element(ratios.begin(), ratios.end()),
                        *std::max_element(ratios.begin(), ratios.end()));
        }
        std::printf("%s\n", ok ? "" : "  (FAILED)");
    }
}

void write(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// Whether `file` from byte `from` on holds the bytes of `other`, and nothing more.
bool holdsFrom(const fs::path& file, std::uintmax_t from, const fs::path& other) {
    if (fs::file_size(file) != from + fs::file_size(other)) return false;
    std::ifstream a(file, std::ios::binary), b(other, std::ios::binary);
    a.seekg(static_cast<std::streamoff>(from));
    std::vector<char> x(1 << 20), y(1 << 20);
    while (a && b) {
        a.read(x.data(), static_cast<std::streamsize>(x.size()));
        b.read(y.data(), static_cast<std::streamsize>(y.size()));
        if (a.gcount() != b.gcount() || !std::equal(x.begin(), x.begin() + a.gcount(), y.begin()))
            return false;
    }
    return true;
}

// What the printer puts on paper, as UTF-8 text lines, for paps.
std::string textOf(const std::string& spool) {
    std::string text;
    for (const test::PaperLine& line : test::paperLines(spool)) text += line.text + "\n";
    return text;
}

std::string labels(int count) {
    std::string spool;
    for (const test::TypedAddress& a : test::numberedAddresses(count))
        spool += test::printedLabel(labelSizes[0], FrameStyle::framed, true, a);
    return spool;
}

// `count` records of the address file's layout with every field used, umlauts among them.
void writeAddressFile(const fs::path& file, long count) {
    std::ofstream out(file, std::ios::binary);
    std::string block;
    for (long i = 1; i <= count; ++i) {
        std::string n = std::to_string(i);
        std::array<std::string, 11> values = {"Max" + n,
                                              "M\x81ller",
                                              "Hauptstra\xe1"
                                              "e " +
                                                  n,
                                              "7000",
                                              "Stuttgart",
                                              "0711/" + n,
                                              "72" + n,
                                              "0712/" + n,
                                              "Kunde seit " + n + ", \"gut\"",
                                              "",
                                              "Ende"};
        for (std::size_t f = 0; f < values.size(); ++f) {
            auto width = static_cast<std::size_t>(addressRecordLayout[f].width);
            block += values[f].substr(0, width) +
                     std::string(width - std::min(width, values[f].size()), ' ');
        }
        if (block.size() >= (1 << 20)) {
            out << block;
            block.clear();
        }
    }
    out << block;
}

}  // namespace

int main(int argc, char** argv) {
    Launcher launcher;
    const fs::path tools = fs::canonical("/proc/self/exe").parent_path().parent_path();
    const std::string pdf = (tools / "kartolino-pdf").string();
    const std::string exportTool = (tools / "kartolino-export").string();
    const std::string importTool = (tools / "kartolino-import").string();
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const fs::path dir =
        kartolino::bench::makeTemporaryDirectory("kartolino-bench", argc > 1 ? argv[1] : "/tmp");
    std::printf("tools from %s, data in %s, medians of %d rounds\n\n", tools.c_str(), dir.c_str(),
                rounds);

    const std::vector<std::string> paps = {
        "paps", "--font=DejaVu Sans Mono 12", "--cpi=10", "--lpi=6", "--paper=letter", "spool.txt"};
    struct Print {
        const char* name;
        std::string spool;
    };
    std::vector<Print> prints;
    prints.push_back({"list of 10,000 addresses",
                      test::printedList(test::numberedAddresses(10000, true), true)});
    prints.push_back(
        {"list of 1,000 addresses", test::printedList(test::numberedAddresses(1000, true), true)});
    prints.push_back({"1,000 framed labels", labels(1000)});
    prints.push_back({"100 framed labels", labels(100)});
    for (const Print& p : prints) {
        write(dir / "spool.prn", p.spool);
        write(dir / "spool.txt", textOf(p.spool));
        inTurn(launcher, dir,
               {{std::string("paps (PostScript), ") + p.name, paps, (dir / "out.ps").string()},
                {std::string("kartolino-pdf, ") + p.name,
                 {pdf, "spool.prn", "-o", "out.pdf"},
                 "/dev/null",
                 nullptr,
                 0}},
               rounds);
    }
    prints.clear();
    std::printf("\n");

    const std::string out = (dir / "out").string();
    for (long count : {1000000L, 100000L}) {
        const std::string n = count == 1000000 ? "1,000,000" : "100,000";
        writeAddressFile(dir / "KUNDEN.ETT", count);
        launcher.once(
            {dir.string(), "/dev/null", "/dev/null", exportTool, "kunden", "-o", "kunden.csv"});
        launcher.once({dir.string(), "/dev/null", "/dev/null", exportTool, "kunden", "--vcard",
                       "-o", "kunden.vcf"});
        auto fresh = [&] { fs::remove(dir / "NEU.ETT"); };
        auto holdingThem = [&] {
            fs::copy_file(dir / "KUNDEN.ETT", dir / "ALT.ETT",
                          fs::copy_options::overwrite_existing);
        };
        inTurn(launcher, dir,
               {{"cat of " + n + " records into a file", {"cat", "KUNDEN.ETT"}, out},
                {"kartolino-export, CSV, into a file", {exportTool, "kunden"}, out, nullptr, 0},
                {"kartolino-export, vCard, into a file",
                 {exportTool, "kunden", "--vcard"},
                 out,
                 nullptr,
                 0},
                {"kartolino-import, CSV, into a new file",
                 {importTool, "neu", "kunden.csv"},
                 "/dev/null",
                 fresh,
                 0},
                {"kartolino-import, CSV, onto a file of " + n + " records",
                 {importTool, "alt", "kunden.csv"},
                 "/dev/null",
                 holdingThem,
                 0},
                {"kartolino-import, vCard, into a new file",
                 {importTool, "neu", "kunden.vcf"},
                 "/dev/null",
                 fresh,
                 0}},
               rounds);
        const bool vcard = holdsFrom(dir / "NEU.ETT", 0, dir / "KUNDEN.ETT");
        const bool appended =
            holdsFrom(dir / "ALT.ETT", fs::file_size(dir / "KUNDEN.ETT"), dir / "KUNDEN.ETT");
        fresh();
        launcher.once({dir.string(), "/dev/null", "/dev/null", importTool, "neu", "kunden.csv"});
        const bool csv = holdsFrom(dir / "NEU.ETT", 0, dir / "KUNDEN.ETT");
        std::printf(
            "  imported files byte for byte the exported one: CSV %s, appended %s, vCard %s\n",
            csv ? "yes" : "NO", appended ? "yes" : "NO", vcard ? "yes" : "NO");
        fs::remove(dir / "ALT.ETT");
    }
    fs::remove_all(dir);
    return 0;
}
