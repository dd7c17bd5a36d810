// Runs a piece of a test in a child process: as a second running copy of the program would
// open files, or under a limit that belongs to the whole process (a file size limit).
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "platform/Failure.h"

namespace kartolino::test {

// Forks, runs `probe` in the child and gives what the child exited with: the probe's result
// (0 to 255), the number of a Failure it threw, 255 for any other exception, and minus the
// signal's number when a signal ended the child.
inline int inChildProcess(const std::function<int()>& probe) {
    const pid_t child = ::fork();
    if (child == 0) {
        int status = 255;
        try {
            status = probe();
        } catch (const Failure& failure) {
            status = failure.number();
        } catch (...) {
        }
        ::_exit(status);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return 255;
    if (WIFSIGNALED(status)) return -WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

// How much the peak memory of a child process grows while it runs `work`, in MiB (254 for that
// or more, 255 where `work` throws).
inline int memoryGrownMiB(const std::function<void()>& work) {
    return inChildProcess([&] {
        auto peak = [] {
            rusage usage{};
            ::getrusage(RUSAGE_SELF, &usage);
            return usage.ru_maxrss / 1024;  // KiB to MiB
        };
        const long before = peak();
        work();
        return static_cast<int>(std::min(peak() - before, 254L));
    });
}

}  // namespace kartolino::test
