// Runs a piece of a test in a child process: as a second running copy of the program would
// open files, or under a limit that belongs to the whole process (a file size limit).
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <tuple>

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

// A second running copy of the program that holds files open while the test goes on: `take` runs
// in a child process and gets a function to call once it holds what it opened; that function
// returns when the test lets go (the object ends), and the child exits.
class HeldByAnotherCopy {
  public:
    explicit HeldByAnotherCopy(const std::function<void(const std::function<void()>&)>& take) {
        int ready[2], release[2];
        if (::pipe(ready) != 0) return;
        if (::pipe(release) != 0) {
            closeBoth(ready);
            return;
        }
        child_ = ::fork();
        if (child_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            try {
                take([&] {
                    char c = 'x';
                    if (::write(ready[1], &c, 1) == 1) std::ignore = ::read(release[0], &c, 1);
                });
            } catch (...) {
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        release_ = release[1];
        char c = 0;
        holds_ = child_ > 0 && ::read(ready[0], &c, 1) == 1;
        ::close(ready[0]);
    }
    ~HeldByAnotherCopy() {
        if (release_ >= 0) ::close(release_);
        if (child_ > 0) ::waitpid(child_, nullptr, 0);
    }
    HeldByAnotherCopy(const HeldByAnotherCopy&) = delete;
    HeldByAnotherCopy& operator=(const HeldByAnotherCopy&) = delete;

    // Whether the child got as far as holding what it opened.
    bool holds() const noexcept { return holds_; }

  private:
    static void closeBoth(const int (&fds)[2]) {
        ::close(fds[0]);
        ::close(fds[1]);
    }
    pid_t child_ = -1;
    int release_ = -1;
    bool holds_ = false;
};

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
