#include "platform/FileLock.h"

#include <fcntl.h>
#include <time.h>

#include <cerrno>

#include "platform/ExitRequest.h"
#include "platform/FaultSeam.h"

namespace kartolino::filelock {

Outcome lockWholeFile(int fd, std::string_view name, short type, bool waitAMoment) {
    constexpr int attempts = 200;
    constexpr timespec between{0, 5'000'000};  // 5 ms: a second in all
    for (int attempt = 1;; ++attempt) {
        struct flock lock {};
        lock.l_type = type;
        lock.l_whence = SEEK_SET;
        if (faults::call(faults::Operation::lock, name,
                         [&] { return ::fcntl(fd, F_SETLK, &lock); }) == 0) {
            return Outcome::taken;
        }
        const int error = errno;
        if (error == EINTR) continue;
        if (error != EACCES && error != EAGAIN) return Outcome::unsupported;
        if (!waitAMoment || attempt == attempts) return Outcome::heldByAnother;
        exitRequest::throwIfPending();
        ::nanosleep(&between, nullptr);
    }
}

void unlockWholeFile(int fd) noexcept {
    struct flock lock {};
    lock.l_type = F_UNLCK;
    lock.l_whence = SEEK_SET;
    ::fcntl(fd, F_SETLK, &lock);
}

}  // namespace kartolino::filelock
