// Counts what a program sends with write(): this header stands in for the C library's write()
// (ncurses, the front-end's frame writer and the platform's own writes all come here), so a
// program includes it in one source file only. Counted are the calls and bytes on `countedFd`,
// or on every descriptor but the standard ones when it is `anyFile`.
#pragma once

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "bench/BenchProcesses.h"
#include "bench/BenchTerminals.h"
#include "platform/Console.h"
#include "platform/Context.h"
#include "platform/CursesTerminal.h"
#include "platform/Files.h"
#include "platform/Printer.h"
#include "platform/Screen.h"

namespace kartolino::bench {

inline constexpr int anyFile = -2;
inline std::atomic<int> countedFd{-1};
inline std::atomic<long> writeCalls{0};
inline std::atomic<long> writtenBytes{0};

struct WriteCount {
    long bytes = 0, calls = 0;
    WriteCount operator-(const WriteCount& before) const {
        return {bytes - before.bytes, calls - before.calls};
    }
};

inline WriteCount writesSoFar() {
    return {writtenBytes.load(), writeCalls.load()};
}

}  // namespace kartolino::bench

extern "C" ssize_t write(int fd, const void* buffer, size_t count) {
    using namespace kartolino::bench;
    const auto done = static_cast<ssize_t>(syscall(SYS_write, fd, buffer, count));
    if ((fd == countedFd || (countedFd == anyFile && fd > 2)) && done > 0) {
        ++writeCalls;
        writtenBytes += done;
    }
    return done;
}

namespace kartolino::bench {

// What a fresh front-end sends to draw `screen` whole on an 80 x 25 pseudo-terminal (the
// terminal's set-up and its restoring left out).
inline WriteCount drawnWhole(const Screen& screen) {
    Pty pty;
    countedFd = fileno(pty.out);
    WriteCount figures;
    {
        CursesTerminal real(pty.in, pty.out);
        const WriteCount before = writesSoFar();
        real.present(screen);
        figures = writesSoFar() - before;
    }
    countedFd = -1;
    return figures;
}

// A screen run on the real front-end over a pseudo-terminal with the keys of a script, pauses
// taking no time. `steps[i]` is what the terminal received before the screen asked for key i
// (so `steps[i + 1]` is the frame that key i brought); `last` is the screen shown at the end.
struct ScreenRun {
    std::vector<WriteCount> steps;
    Screen last;
};

inline ScreenRun runOnPty(const std::filesystem::path& directory, KeyScript keys,
                          const std::function<void(Context&)>& screen) {
    ScreenRun run;
    Pty pty;
    countedFd = fileno(pty.out);
    {
        CursesTerminal real(pty.in, pty.out);
        ScriptedFrontEnd terminal(real, std::move(keys), false);
        WriteCount sent = writesSoFar();
        terminal.beforeKey = [&] {
            const WriteCount now = writesSoFar();
            run.steps.push_back(now - sent);
            sent = now;
        };
        BenchContext bench(terminal, directory);
        screen(bench.context);
        run.last = terminal.shown;
    }
    countedFd = -1;
    return run;
}

}  // namespace kartolino::bench
