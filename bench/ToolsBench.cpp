// The companion tools on large inputs: kartolino-pdf on the spool of a list of 10,000 addresses
// and of 1,000 framed labels against paps on the same text, and kartolino-export and
// kartolino-import on 1,000,000 records against cat of the address file. Time (best of three)
// and peak memory of each run, with a run ten times smaller beside it to show whether memory
// grows with the input.
//
// ToolsBench [FOLDER] — the data go into a fresh folder inside FOLDER (default /tmp), which is
// removed afterwards; the tools are looked for beside the bench folder (build/).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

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

#include "tests/tools/PrinterSpool.h"

namespace {

namespace fs = std::filesystem;
using namespace kartolino;

struct Measure {
    double seconds = 1e9;  // the best of the runs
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
            m.peakKilobytes = usage.ru_maxrss;
            m.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            if (::write(fd, &m, sizeof m) != sizeof m) return;
        }
    }
    pid_t pid_ = -1;
    int fd_ = -1;
};

// Runs the command three times in `folder` (standard input from `in`, output to the file `out`)
// after `before`; the best time and the highest peak.
Measure run(Launcher& launcher, const std::vector<std::string>& command, const fs::path& folder,
            const std::string& out = "/dev/null", const std::function<void()>& before = nullptr,
            int times = 3) {
    Measure best;
    for (int i = 0; i < times; ++i) {
        if (before) before();
        std::vector<std::string> words{folder.string(), "/dev/null", out};
        words.insert(words.end(), command.begin(), command.end());
        Measure m = launcher.once(words);
        best.seconds = std::min(best.seconds, m.seconds);
        best.peakKilobytes = std::max(best.peakKilobytes, m.peakKilobytes);
        best.ok = best.ok && m.ok;
    }
    return best;
}

void report(const char* what, const Measure& m) {
    std::printf("%-60s %8.3f s %9.1f MB%s\n", what, m.seconds, m.peakKilobytes / 1024.0,
                m.ok ? "" : "  (FAILED)");
}

void write(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

std::string fileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What the printer puts on paper, as UTF-8 text lines, for paps.
std::string textOf(const std::string& spool) {
    std::string text;
    for (const test::PaperLine& line : test::paperLines(spool)) text += line.text + "\n";
    return text;
}

std::string labels(int count) {
    std::string spool;
    auto addresses = test::someAddresses(count);
    for (const test::Address& a : addresses)
        spool += test::labelSpool(test::labelSizes[0], true, true, a);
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
    std::string pattern =
        (fs::path(argc > 1 ? argv[1] : "/tmp") / "kartolino-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path dir = pattern;
    std::printf("tools from %s, data in %s\n\n", tools.c_str(), dir.c_str());

    const std::vector<std::string> paps = {
        "paps", "--font=DejaVu Sans Mono 12", "--cpi=10", "--lpi=6", "--paper=letter", "spool.txt"};
    struct Print {
        const char* name;
        std::string spool;
    };
    std::vector<Print> prints;
    prints.push_back(
        {"list of 10,000 addresses", test::listSpool(test::someAddresses(10000, true), true)});
    prints.push_back(
        {"list of 1,000 addresses", test::listSpool(test::someAddresses(1000, true), true)});
    prints.push_back({"1,000 framed labels", labels(1000)});
    prints.push_back({"100 framed labels", labels(100)});
    for (const Print& p : prints) {
        write(dir / "spool.prn", p.spool);
        write(dir / "spool.txt", textOf(p.spool));
        report((std::string("kartolino-pdf, ") + p.name).c_str(),
               run(launcher, {pdf, "spool.prn", "-o", "out.pdf"}, dir));
        report((std::string("paps (PostScript), ") + p.name).c_str(),
               run(launcher, paps, dir, (dir / "out.ps").string()));
    }
    prints.clear();
    std::printf("\n");

    const std::string out = (dir / "out").string();
    for (long count : {1000000L, 100000L}) {
        const std::string n = count == 1000000 ? "1,000,000" : "100,000";
        writeAddressFile(dir / "KUNDEN.ETT", count);
        report(("cat of " + n + " records into a file").c_str(),
               run(launcher, {"cat", "KUNDEN.ETT"}, dir, out));
        report(("kartolino-export, CSV, " + n + " records into a file").c_str(),
               run(launcher, {exportTool, "kunden"}, dir, out));
        report(("kartolino-export, vCard, " + n + " records into a file").c_str(),
               run(launcher, {exportTool, "kunden", "--vcard"}, dir, out));
        run(launcher, {exportTool, "kunden", "-o", "kunden.csv"}, dir, "/dev/null", nullptr, 1);
        run(launcher, {exportTool, "kunden", "--vcard", "-o", "kunden.vcf"}, dir, "/dev/null",
            nullptr, 1);
        auto fresh = [&] { fs::remove(dir / "NEU.ETT"); };
        report(("kartolino-import, CSV, " + n + " records").c_str(),
               run(launcher, {importTool, "neu", "kunden.csv"}, dir, "/dev/null", fresh));
        report(("kartolino-import, vCard, " + n + " records").c_str(),
               run(launcher, {importTool, "neu", "kunden.vcf"}, dir, "/dev/null", fresh));
        bool same = fileText(dir / "NEU.ETT") == fileText(dir / "KUNDEN.ETT");
        std::printf("%-60s %s\n", "  imported file byte for byte the exported one",
                    same ? "yes" : "NO");
    }
    fs::remove_all(dir);
    return 0;
}
