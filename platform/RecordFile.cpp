#include "platform/RecordFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/ExitRequest.h"
#include "platform/Failure.h"
#include "platform/FaultSeam.h"
#include "platform/Files.h"

namespace kartolino {

RecordFile::RecordFile(int fd, std::string name, int recordLength, bool lockEachAccess)
    : fd_(fd),
      lockEachAccess_(lockEachAccess),
      name_(std::move(name)),
      recordLength_(recordLength),
      buffer_(static_cast<std::size_t>(recordLength), '\0'),
      fieldOffsets_{0} {}

RecordFile::RecordFile(RecordFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      lockEachAccess_(other.lockEachAccess_),
      name_(std::move(other.name_)),
      recordLength_(other.recordLength_),
      buffer_(std::move(other.buffer_)),
      fieldOffsets_(std::move(other.fieldOffsets_)),
      next_(other.next_),
      atEnd_(other.atEnd_) {}

RecordFile& RecordFile::operator=(RecordFile&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        lockEachAccess_ = other.lockEachAccess_;
        name_ = std::move(other.name_);
        recordLength_ = other.recordLength_;
        buffer_ = std::move(other.buffer_);
        fieldOffsets_ = std::move(other.fieldOffsets_);
        next_ = other.next_;
        atEnd_ = other.atEnd_;
    }
    return *this;
}

RecordFile::~RecordFile() {
    close();
}

void RecordFile::close() noexcept {
    // Closing the descriptor also drops the lock that keeps other copies of the program out.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    next_ = 1;
    atEnd_ = false;
}

std::int64_t RecordFile::length() const {
    if (fd_ < 0) throw Failure(failure::badArgument);
    struct stat st {};
    if (::fstat(fd_, &st) != 0) throw Failure(failureForErrno(errno));
    return st.st_size;
}

void RecordFile::defineFields(std::span<const int> widths) {
    std::vector<int> offsets{0};
    long long sum = 0;
    for (int width : widths) {
        if (width < 0) throw Failure(failure::badArgument);
        sum += width;
        if (sum > recordLength_) throw Failure(failure::fieldOverflow);
        offsets.push_back(static_cast<int>(sum));
    }
    fieldOffsets_ = std::move(offsets);
}

void RecordFile::setField(int field, std::string_view text) {
    if (field < 1 || field >= static_cast<int>(fieldOffsets_.size())) {
        throw Failure(failure::badArgument);
    }
    char* begin = buffer_.data() + fieldOffsets_[field - 1];
    std::size_t width = static_cast<std::size_t>(fieldOffsets_[field] - fieldOffsets_[field - 1]);
    std::size_t copied = std::min(width, text.size());
    std::memcpy(begin, text.data(), copied);
    std::memset(begin + copied, ' ', width - copied);
}

std::string RecordFile::field(int field) const {
    if (field < 1 || field >= static_cast<int>(fieldOffsets_.size())) {
        throw Failure(failure::badArgument);
    }
    return std::string(buffer_.data() + fieldOffsets_[field - 1],
                       buffer_.data() + fieldOffsets_[field]);
}

namespace {

// The byte offset of record n; numbers below 1, and numbers so large that their offset cannot
// be expressed, are no record numbers.
off_t offsetOf(std::int64_t n, int recordLength) {
    if (n < 1 || n - 1 > (std::numeric_limits<off_t>::max() - recordLength) / recordLength) {
        throw Failure(failure::badRecordNumber);
    }
    return static_cast<off_t>((n - 1) * recordLength);
}

// Reads until `size` bytes are in or the file ends; returns the bytes read.
std::size_t readFully(int fd, std::string_view name, char* out, std::size_t size, off_t offset) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t got = faults::call(faults::Operation::read, name, [&] {
            return ::pread(fd, out + done, size - done, offset + static_cast<off_t>(done));
        });
        if (got < 0) {
            if (errno == EINTR) continue;
            throw Failure(failureForErrno(errno));
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

// Holds a lock of the whole file while one record is read or written, for a file that is not
// locked for as long as it is open. Another copy holds its lock only for the moment of its own
// read or write: this one tries again for a while, then gives 70 ("file in use"); a
// termination signal ends the waiting.
class AccessLock {
  public:
    AccessLock(int fd, bool active, short type) : fd_(active ? fd : -1) {
        if (fd_ < 0) return;
        constexpr int attempts = 200;
        constexpr timespec between{0, 5'000'000};  // 5 ms: a second in all
        for (int attempt = 1;; ++attempt) {
            if (set(type) == 0) return;
            const int error = errno;
            exitRequest::throwIfPending();
            if (error == EINTR) continue;
            if (error != EACCES && error != EAGAIN) {
                fd_ = -1;  // a file system without locks: the file is used unlocked
                return;
            }
            if (attempt == attempts) throw Failure(failure::writeProtected);
            ::nanosleep(&between, nullptr);
        }
    }
    ~AccessLock() {
        if (fd_ >= 0) set(F_UNLCK);
    }
    AccessLock(const AccessLock&) = delete;
    AccessLock& operator=(const AccessLock&) = delete;

  private:
    int set(short type) const noexcept {
        struct flock lock {};
        lock.l_type = type;
        lock.l_whence = SEEK_SET;
        return ::fcntl(fd_, F_SETLK, &lock);
    }
    int fd_;
};

}  // namespace

void RecordFile::get(std::int64_t n) {
    if (fd_ < 0) throw Failure(failure::badArgument);
    off_t offset = offsetOf(n, recordLength_);
    AccessLock lock(fd_, lockEachAccess_, F_RDLCK);
    std::size_t got = readFully(fd_, name_, buffer_.data(), buffer_.size(), offset);
    std::memset(buffer_.data() + got, 0, buffer_.size() - got);
    atEnd_ = got < buffer_.size();
    next_ = n + 1;
}

void RecordFile::get() {
    get(next_);
}

void RecordFile::put(std::int64_t n) {
    if (fd_ < 0) throw Failure(failure::badArgument);
    off_t offset = offsetOf(n, recordLength_);
    AccessLock lock(fd_, lockEachAccess_, F_WRLCK);
    off_t before = static_cast<off_t>(length());
    // A record put at the end that did not fit, or did not reach the disk, is taken back, so
    // that the file keeps its old length and holds no torn record at its end, and the address
    // typed again after the failure is not stored twice.
    auto takeBack = [&](int error) {
        if (offset + static_cast<off_t>(buffer_.size()) > before) {
            while (faults::call(faults::Operation::truncate, name_,
                                [&] { return ::ftruncate(fd_, before); }) != 0 &&
                   errno == EINTR) {
            }
        }
        return Failure(failureForErrno(error));
    };
    std::size_t done = 0;
    while (done < buffer_.size()) {
        ssize_t put = faults::call(faults::Operation::write, name_, [&] {
            return ::pwrite(fd_, buffer_.data() + done, buffer_.size() - done,
                            offset + off_t(done));
        });
        if (put < 0) {
            if (errno == EINTR) continue;
            throw takeBack(errno);
        }
        done += static_cast<std::size_t>(put);
    }
    while (faults::call(faults::Operation::sync, name_, [&] { return ::fdatasync(fd_); }) != 0) {
        if (errno == EINTR) continue;
        if (errno == EINVAL || errno == EROFS) break;  // this kind of file is not synced
        throw takeBack(errno);
    }
    atEnd_ = false;
    next_ = n + 1;
}

void RecordFile::put() {
    put(next_);
}

void RecordFile::seek(std::int64_t n) {
    offsetOf(n, recordLength_);
    next_ = n;
    atEnd_ = false;
}

std::size_t RecordFile::getBlock(std::int64_t first, std::span<char> out) const {
    if (fd_ < 0) throw Failure(failure::badArgument);
    off_t offset = offsetOf(first, recordLength_);
    std::size_t wanted = out.size() - out.size() % static_cast<std::size_t>(recordLength_);
    if (wanted == 0) return 0;
    AccessLock lock(fd_, lockEachAccess_, F_RDLCK);
    return readFully(fd_, name_, out.data(), wanted, offset) /
           static_cast<std::size_t>(recordLength_);
}

}  // namespace kartolino
