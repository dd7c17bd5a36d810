#include "platform/FileIo.h"

#include <unistd.h>

#include <cerrno>

#include "platform/FaultSeam.h"

namespace kartolino::fileio {

ssize_t readAt(int fd, std::string_view name, void* out, std::size_t size, off_t offset) noexcept {
    auto* bytes = static_cast<char*>(out);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = faults::call(faults::Operation::read, name, [&] {
            return ::pread(fd, bytes + done, size - done, offset + static_cast<off_t>(done));
        });
        if (got < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

ssize_t writeAt(int fd, std::string_view name, const void* data, std::size_t size, off_t offset,
                std::size_t* written) noexcept {
    const auto* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t put =
            faults::callMoving(faults::Operation::write, name, size - done, [&](std::size_t n) {
                return ::pwrite(fd, bytes + done, n, offset + static_cast<off_t>(done));
            });
        if (put < 0) {
            if (errno == EINTR) continue;
            if (written) *written = done;
            return -1;
        }
        done += static_cast<std::size_t>(put);
    }
    if (written) *written = done;
    return static_cast<ssize_t>(done);
}

ssize_t writeAll(int fd, std::string_view name, const void* data, std::size_t size) noexcept {
    const auto* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t put =
            faults::callMoving(faults::Operation::write, name, size - done,
                               [&](std::size_t n) { return ::write(fd, bytes + done, n); });
        if (put < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        done += static_cast<std::size_t>(put);
    }
    return static_cast<ssize_t>(done);
}

int syncData(int fd, std::string_view name) noexcept {
    while (faults::call(faults::Operation::sync, name, [&] { return ::fdatasync(fd); }) != 0) {
        if (errno == EINTR) continue;
        if (errno == EINVAL || errno == EROFS) return 0;
        return -1;
    }
    return 0;
}

int truncateTo(int fd, std::string_view name, off_t length) noexcept {
    while (faults::call(faults::Operation::truncate, name,
                        [&] { return ::ftruncate(fd, length); }) != 0) {
        if (errno == EINTR) continue;
        return -1;
    }
    return 0;
}

}  // namespace kartolino::fileio
