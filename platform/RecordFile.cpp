#include "platform/RecordFile.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/Failure.h"
#include "platform/FileIo.h"
#include "platform/FileLock.h"
#include "platform/Files.h"

namespace kartolino {

RecordFile::RecordFile(int fd, std::string name, int recordLength, bool lockEachAccess)
    : fd_(fd),
      lockEachAccess_(lockEachAccess),
      name_(std::move(name)),
      recordLength_(recordLength),
      buffer_(static_cast<std::size_t>(recordLength), '\0'),
      oldBytes_(buffer_.size()),
      fieldOffsets_{0} {}

RecordFile::RecordFile(RecordFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      lockEachAccess_(other.lockEachAccess_),
      name_(std::move(other.name_)),
      recordLength_(other.recordLength_),
      buffer_(std::move(other.buffer_)),
      oldBytes_(std::move(other.oldBytes_)),
      held_(std::exchange(other.held_, false)),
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
        oldBytes_ = std::move(other.oldBytes_);
        held_ = std::exchange(other.held_, false);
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
    held_ = false;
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

// The lock of the whole file that keeps another copy away while one record is read or written,
// for a file that is not locked for as long as it is open. Another copy holds its lock only for
// the moment of its own read or write: this one waits a moment, then gives 70 ("file in use").
// False where the file system has no locks: the file is used unlocked.
bool lockWholeFile(int fd, std::string_view name, short type) {
    switch (filelock::lockWholeFile(fd, name, type, true)) {
        case filelock::Outcome::taken:
            return true;
        case filelock::Outcome::unsupported:
            return false;
        case filelock::Outcome::heldByAnother:
            break;
    }
    throw Failure(failure::writeProtected);
}

using filelock::unlockWholeFile;

// Holds the lock while one record (or one block) is read or written.
class AccessLock {
  public:
    AccessLock(int fd, std::string_view name, bool active, short type)
        : fd_(active && lockWholeFile(fd, name, type) ? fd : -1) {}
    ~AccessLock() {
        if (fd_ >= 0) unlockWholeFile(fd_);
    }
    AccessLock(const AccessLock&) = delete;
    AccessLock& operator=(const AccessLock&) = delete;

  private:
    int fd_;
};

// A record that would end past the process's file size limit (ulimit -f) fails before any of
// it is written: the system would write the part below the limit and refuse the rest.
void refuseBeyondFileSizeLimit(off_t end) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        static_cast<rlim_t>(end) > limit.rlim_cur) {
        throw Failure(failureForErrno(EFBIG));
    }
}

}  // namespace

void RecordFile::get(std::int64_t n) {
    if (fd_ < 0) throw Failure(failure::badArgument);
    off_t offset = offsetOf(n, recordLength_);
    AccessLock lock(fd_, name_, lockEachAccess_ && !held_, F_RDLCK);
    const ssize_t read = fileio::readAt(fd_, name_, buffer_.data(), buffer_.size(), offset);
    if (read < 0) throw Failure(failureForErrno(errno));
    const auto got = static_cast<std::size_t>(read);
    std::memset(buffer_.data() + got, 0, buffer_.size() - got);
    atEnd_ = got < buffer_.size();
    next_ = n + 1;
}

void RecordFile::get() {
    get(next_);
}

void RecordFile::put(std::int64_t n) {
    if (fd_ < 0) throw Failure(failure::badArgument);
    const off_t offset = offsetOf(n, recordLength_);
    const off_t end = offset + static_cast<off_t>(buffer_.size());
    refuseBeyondFileSizeLimit(end);
    AccessLock lock(fd_, name_, lockEachAccess_ && !held_, F_WRLCK);
    const off_t before = static_cast<off_t>(length());
    // The bytes of the record that the file holds already, kept so that a put which writes
    // part of the record and then fails (a disk that fills up as it is written, a device
    // error) can write them back: the record is then all old, never half new.
    std::size_t old = 0;
    if (offset < before) {
        const auto present = static_cast<std::size_t>(std::min(end, before) - offset);
        const ssize_t read = fileio::readAt(fd_, name_, oldBytes_.data(), present, offset);
        if (read < 0) throw Failure(failureForErrno(errno));
        old = static_cast<std::size_t>(read);
    }
    // A record put at the end that did not fit, or did not reach the disk, is taken back, so
    // that the file keeps its old length and holds no torn record at its end, and the address
    // typed again after the failure is not stored twice. `torn` bytes of the old ones were
    // overwritten.
    auto takeBack = [&](int error, std::size_t torn) {
        if (end > before) fileio::truncateTo(fd_, name_, before);
        torn = std::min(torn, old);
        if (torn > 0 && fileio::writeAt(fd_, name_, oldBytes_.data(), torn, offset) >= 0) {
            fileio::syncData(fd_, name_);
        }
        return Failure(failureForErrno(error));
    };
    std::size_t written = 0;
    if (fileio::writeAt(fd_, name_, buffer_.data(), buffer_.size(), offset, &written) < 0) {
        throw takeBack(errno, written);
    }
    // A record rewritten in place keeps its new bytes: the failure says that they are not
    // safe on the disk, and writing the old ones again would not make them any safer. One
    // that reaches past the old end goes back whole.
    if (fileio::syncData(fd_, name_) != 0) throw takeBack(errno, end > before ? written : 0);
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
    AccessLock lock(fd_, name_, lockEachAccess_ && !held_, F_RDLCK);
    const ssize_t read = fileio::readAt(fd_, name_, out.data(), wanted, offset);
    if (read < 0) throw Failure(failureForErrno(errno));
    return static_cast<std::size_t>(read) / static_cast<std::size_t>(recordLength_);
}

RecordFile::Hold::Hold(RecordFile& file) : file_(file) {
    if (file.fd_ < 0) throw Failure(failure::badArgument);
    if (!file.lockEachAccess_ || file.held_) return;  // locked all along, or by an outer hold
    locked_ = lockWholeFile(file.fd_, file.name_, F_WRLCK);
    fd_ = file.fd_;
    file.held_ = true;
}

RecordFile::Hold::~Hold() {
    // A file closed meanwhile has let go of its lock with its descriptor, whose number may
    // already belong to another file.
    if (fd_ < 0 || file_.fd_ != fd_ || !file_.held_) return;
    if (locked_) unlockWholeFile(fd_);
    file_.held_ = false;
}

}  // namespace kartolino
