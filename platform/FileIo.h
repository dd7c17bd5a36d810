// The loops that read, write and sync a file until the work is done, for the program and the
// tools alike. Every call goes through the fault seam under the file's name, so a test can make
// any of them fail; an interrupted call is simply made again.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string_view>

namespace kartolino::fileio {

// Reads until `size` bytes are in or the file ends: the number of bytes read, or -1 with errno
// set.
ssize_t readAt(int fd, std::string_view name, void* out, std::size_t size, off_t offset) noexcept;

// Writes all `size` bytes at `offset`: `size`, or -1 with errno set. `written`, where given,
// says how many bytes reached the file before a failure.
ssize_t writeAt(int fd, std::string_view name, const void* data, std::size_t size, off_t offset,
                std::size_t* written = nullptr) noexcept;

// Writes all bytes at the file's position (a pipe, a device, a FIFO): as writeAt.
ssize_t writeAll(int fd, std::string_view name, const void* data, std::size_t size) noexcept;

// Brings the file's data to the disk: 0, or -1 with errno set. A kind of file that is not
// synced (EINVAL, EROFS: a pipe, a device) counts as synced.
int syncData(int fd, std::string_view name) noexcept;

// The file cut to `length` bytes: 0, or -1 with errno set.
int truncateTo(int fd, std::string_view name, off_t length) noexcept;

}  // namespace kartolino::fileio
