// Time from starting the program on an 80 x 25 pseudo-terminal until its first screen has
// arrived: the first byte, and the last byte of the first burst of output (the whole frame).
// Each run starts in a fresh temporary directory and ends the program with Ctrl+C.
//
//   build/bench/StartToFirstFrame [PROGRAM [RUNS]]   (default build/kartolino, 20 runs)
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double millisBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

struct Run {
    double firstByte = -1;
    double frameComplete = -1;
    std::size_t bytes = 0;
};

Run startOnce(const std::string& program) {
    char pattern[] = "/tmp/kartolino-bench.XXXXXX";
    std::string directory = mkdtemp(pattern);
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int master = -1;
    Clock::time_point start = Clock::now();
    pid_t child = forkpty(&master, nullptr, nullptr, &size);
    if (child < 0) {
        std::perror("forkpty");
        std::exit(1);
    }
    if (child == 0) {
        if (chdir(directory.c_str()) != 0) _exit(126);
        setenv("TERM", "xterm-256color", 1);
        setenv("LANG", "C.UTF-8", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }

    Run run;
    Clock::time_point last = start;
    char buffer[8192];
    for (;;) {
        // Until the first byte, wait up to 5 s; afterwards the frame is complete once nothing
        // more has come for 150 ms.
        pollfd fd{master, POLLIN, 0};
        int timeout = run.bytes == 0 ? 5000 : 150;
        if (poll(&fd, 1, timeout) <= 0) break;
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break;
        last = Clock::now();
        if (run.bytes == 0) run.firstByte = millisBetween(start, last);
        run.bytes += static_cast<std::size_t>(n);
    }
    if (run.bytes > 0) run.frameComplete = millisBetween(start, last);

    [[maybe_unused]] auto written = write(master, "\x03", 1);  // Ctrl+C
    for (int tries = 0; tries < 200; ++tries) {
        if (waitpid(child, nullptr, WNOHANG) == child) {
            child = 0;
            break;
        }
        pollfd fd{master, POLLIN, 0};
        if (poll(&fd, 1, 10) > 0 && read(master, buffer, sizeof buffer) <= 0) {
            waitpid(child, nullptr, 0);
            child = 0;
            break;
        }
    }
    if (child != 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    close(master);
    std::filesystem::remove_all(directory);
    return run;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    std::string program =
        argc > 1 ? argv[1]
                 : (std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() /
                    "kartolino")
                       .string();
    program = std::filesystem::absolute(program).string();  // each run starts elsewhere
    int runs = argc > 2 ? std::atoi(argv[2]) : 20;
    std::vector<double> first, complete;
    for (int i = 0; i < runs; ++i) {
        Run run = startOnce(program);
        if (run.bytes == 0) {
            std::fprintf(stderr, "%s showed nothing within 5 s\n", program.c_str());
            return 1;
        }
        first.push_back(run.firstByte);
        complete.push_back(run.frameComplete);
    }
    std::printf("%s, %d runs\n", program.c_str(), runs);
    std::printf("first byte:     median %.2f ms, best %.2f ms\n", median(first),
                *std::min_element(first.begin(), first.end()));
    std::printf("frame complete: median %.2f ms, best %.2f ms (goal < 10 ms)\n", median(complete),
                *std::min_element(complete.begin(), complete.end()));
    return 0;
}
