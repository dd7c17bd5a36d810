#include "WriteRecorder.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <utility>

namespace kartolino::test {
namespace {

std::mutex recording;
// Read without the lock first: a signal handler's write (the wake pipe) never waits for it.
std::atomic<int> watchedFd{-1};
std::vector<std::string> recorded;

}  // namespace

WriteRecorder::WriteRecorder(int fd) {
    std::lock_guard lock(recording);
    watchedFd = fd;
    recorded.clear();
}

WriteRecorder::~WriteRecorder() {
    std::lock_guard lock(recording);
    watchedFd = -1;
    recorded.clear();
}

std::vector<std::string> WriteRecorder::take() {
    std::lock_guard lock(recording);
    return std::exchange(recorded, {});
}

}  // namespace kartolino::test

// Every write of the program, curses' included, comes here.
extern "C" ssize_t write(int fd, const void* buffer, size_t size) {
    using namespace kartolino::test;
    if (fd >= 0 && fd == watchedFd.load()) {
        std::lock_guard lock(recording);
        recorded.emplace_back(static_cast<const char*>(buffer), size);
    }
    return syscall(SYS_write, fd, buffer, size);
}
