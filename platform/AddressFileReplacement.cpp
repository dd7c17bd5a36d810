#include "platform/AddressFileReplacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/FaultSeam.h"
#include "platform/FileIo.h"
#include "platform/FileLock.h"
#include "platform/Files.h"

namespace kartolino {

namespace {

constexpr std::string_view suffixLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t suffixLength = 6;
constexpr int nameAttempts = 100;
constexpr off_t copyStep = 16 << 20;
constexpr std::size_t bufferSize = 1 << 20;

std::string hiddenPrefix(const std::string& diskName) {
    return "." + diskName + ".";
}

bool isHiddenName(std::string_view entry, std::string_view prefix) {
    if (entry.size() != prefix.size() + suffixLength || !entry.starts_with(prefix)) return false;
    return entry.substr(prefix.size()).find_first_not_of(suffixLetters) == std::string_view::npos;
}

std::string hiddenName(const std::string& diskName) {
    static std::mt19937_64 draw{std::random_device{}()};
    std::string name = hiddenPrefix(diskName);
    std::uniform_int_distribution<std::size_t> letter(0, suffixLetters.size() - 1);
    for (std::size_t i = 0; i < suffixLength; ++i) name += suffixLetters[letter(draw)];
    return name;
}

// Whether `name` in the folder still leads to the open file `fd`.
bool stillNamed(int folderFd, const std::string& name, int fd) noexcept {
    struct stat byName {
    }, open{};
    return ::fstatat(folderFd, name.c_str(), &byName, AT_SYMLINK_NOFOLLOW) == 0 &&
           ::fstat(fd, &open) == 0 && byName.st_dev == open.st_dev && byName.st_ino == open.st_ino;
}

// Starts the written range on its way to the disk, so that the sync at the end has little
// left to do.
void startWriting(int fd, off_t from, off_t length) noexcept {
    ::sync_file_range(fd, from, length, SYNC_FILE_RANGE_WRITE);
}

int renameNoReplace(int folderFd, const char* from, const char* to) noexcept {
    if (::renameat2(folderFd, from, folderFd, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return -1;
    // A file system that cannot rename without replacing (NFS): a new link fails as well
    // where the name exists.
    if (::linkat(folderFd, from, folderFd, to, 0) != 0) return -1;
    ::unlinkat(folderFd, from, 0);
    return 0;
}

}  // namespace

std::string diskNameOf(int folderFd, std::string_view name) {
    const std::string bytes(name);
    struct stat st {};
    if (::fstatat(folderFd, bytes.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return bytes;
    return diskSpelling(bytes);
}

int lockAsAddressFile(int fd) noexcept {
    if (filelock::lockWholeFile(fd, {}, F_WRLCK, false) != filelock::Outcome::heldByAnother) {
        return 0;
    }
    errno = EAGAIN;
    return -1;
}

AddressFileReplacement::AddressFileReplacement(int folderFd, std::string diskName) noexcept
    : folderFd_(folderFd), diskName_(std::move(diskName)) {}

AddressFileReplacement::~AddressFileReplacement() {
    if (!hidden_.empty() && stillNamed(folderFd_, hidden_, fd_)) {
        faults::call(faults::Operation::remove, hidden_,
                     [&] { return ::unlinkat(folderFd_, hidden_.c_str(), 0); });
    }
    if (fd_ >= 0) ::close(fd_);
}

void AddressFileReplacement::swap(AddressFileReplacement& other) noexcept {
    std::swap(fd_, other.fd_);
    std::swap(hidden_, other.hidden_);
    std::swap(length_, other.length_);
}

int AddressFileReplacement::begin(int model) {
    struct stat st {};
    if (model >= 0 && ::fstat(model, &st) == 0) {
        mode_ = st.st_mode & 07777;
        owner_ = st.st_uid;
        group_ = st.st_gid;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode_ = 0666 & ~mask;
    }
    removeLeftBehind();
    fd_ = faults::call(faults::Operation::open, ".", [&] {
        return ::openat(folderFd_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    });
    if (fd_ >= 0) return 0;
    // NFS, and older file systems: a name of its own from the start.
    return makeHidden();
}

// Hidden files of this address file that no running build holds are what a killed build left.
void AddressFileReplacement::removeLeftBehind() noexcept {
    const int listFd = faults::call(faults::Operation::list, {}, [&] {
        return ::openat(folderFd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    });
    if (listFd < 0) return;  // a folder that cannot be read is not tidied
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(listFd), ::closedir);
    if (!dir) {
        ::close(listFd);
        return;
    }
    const std::string prefix = hiddenPrefix(diskName_);
    std::vector<std::string> found;
    while (const dirent* entry = ::readdir(dir.get()))
        if (isHiddenName(entry->d_name, prefix)) found.emplace_back(entry->d_name);
    for (const std::string& name : found) {
        const int fd =
            ::openat(folderFd_, name.c_str(), O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && lockAsAddressFile(fd) == 0 &&
            stillNamed(folderFd_, name, fd)) {
            faults::call(faults::Operation::remove, name,
                         [&] { return ::unlinkat(folderFd_, name.c_str(), 0); });
        }
        ::close(fd);
    }
}

int AddressFileReplacement::makeHidden() noexcept {
    for (int attempt = 0; attempt < nameAttempts; ++attempt) {
        const std::string name = hiddenName(diskName_);
        const int fd = faults::call(faults::Operation::open, name, [&] {
            return ::openat(folderFd_, name.c_str(),
                            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        });
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        // Another build that tidied the folder at this very moment may have taken the file
        // for one left behind and removed it: then it is made again.
        if (lockAsAddressFile(fd) == 0 && stillNamed(folderFd_, name, fd)) {
            fd_ = fd;
            hidden_ = name;
            return 0;
        }
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

int AddressFileReplacement::append(const void* bytes, std::size_t size) noexcept {
    if (fileio::writeAt(fd_, hidden_, bytes, size, length_) < 0) return -1;
    startWriting(fd_, length_, static_cast<off_t>(size));
    length_ += static_cast<off_t>(size);
    return 0;
}

int AddressFileReplacement::copyFrom(int from, std::string_view fromName, off_t offset,
                                     off_t length, const std::function<void()>& between) {
    if (length_ == 0 && offset == 0 && length > 0 &&
        faults::call(faults::Operation::copy, hidden_,
                     [&] { return ::ioctl(fd_, FICLONE, from); }) == 0) {
        // XFS and btrfs share the blocks: nothing is copied, and nothing needs writing.
        if (fileio::truncateTo(fd_, hidden_, length) != 0) return -1;
        length_ = length;
        return 0;
    }
    off_t done = 0;
    while (done < length) {
        between();
        loff_t source = offset + done, target = length_;
        const ssize_t n = faults::call(faults::Operation::copy, hidden_, [&] {
            return ::copy_file_range(from, &source, fd_, &target,
                                     static_cast<std::size_t>(std::min(copyStep, length - done)),
                                     0);
        });
        if (n > 0) {
            startWriting(fd_, length_, n);
            done += n;
            length_ += n;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
            errno == EBADF) {
            break;  // no copy inside the kernel between these two: read and written instead
        }
        return -1;
    }
    std::vector<char> buffer(done < length ? bufferSize : 0);
    while (done < length) {
        between();
        const auto wanted = static_cast<std::size_t>(std::min<off_t>(bufferSize, length - done));
        const ssize_t got = fileio::readAt(from, fromName, buffer.data(), wanted, offset + done);
        if (got < 0) return -1;
        if (got == 0) {
            errno = EIO;  // the file is shorter than it said
            return -1;
        }
        if (append(buffer.data(), static_cast<std::size_t>(got)) != 0) return -1;
        done += got;
    }
    return 0;
}

int AddressFileReplacement::finish() noexcept {
    // The owner first: a change of owner clears the set-user-ID bits. Both before the sync, so
    // that they are on the disk with the data. Where they may not be given (another user's
    // file), the new file is this user's.
    if (owner_ != static_cast<uid_t>(-1)) std::ignore = ::fchown(fd_, owner_, group_);
    (void)::fchmod(fd_, mode_);
    if (fileio::syncData(fd_, hidden_) != 0) return -1;
    // From here on a running program that opens the name finds the new file in use.
    if (lockAsAddressFile(fd_) != 0) return -1;
    if (!hidden_.empty() && !stillNamed(folderFd_, hidden_, fd_)) {
        errno = ENOENT;
        return -1;
    }
    return 0;
}

// Pre: the file has no name. It gets a hidden one, from which it is renamed.
int AddressFileReplacement::nameHidden() noexcept {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    for (int attempt = 0; attempt < nameAttempts; ++attempt) {
        const std::string name = hiddenName(diskName_);
        if (faults::call(faults::Operation::rename, name, [&] {
                return ::linkat(AT_FDCWD, self.c_str(), folderFd_, name.c_str(), AT_SYMLINK_FOLLOW);
            }) == 0) {
            hidden_ = name;
            return 0;
        }
        if (errno != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
}

// Where a file without a name cannot be given one (no /proc): its bytes go to a hidden file.
int AddressFileReplacement::moveToHidden() noexcept {
    AddressFileReplacement named(folderFd_, diskName_);
    named.mode_ = mode_;
    named.owner_ = owner_;
    named.group_ = group_;
    if (named.makeHidden() != 0) return -1;
    try {
        if (named.copyFrom(fd_, hidden_, 0, length_, [] {}) != 0) return -1;
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return -1;
    }
    if (named.finish() != 0) return -1;
    swap(named);  // the file without a name goes with `named`
    return 0;
}

int AddressFileReplacement::syncFolder() noexcept {
    while (faults::call(faults::Operation::sync, ".", [&] { return ::fsync(folderFd_); }) != 0) {
        if (errno == EINTR) continue;
        if (errno == EINVAL || errno == EROFS) return 0;
        return -1;
    }
    return 0;
}

int AddressFileReplacement::replace() noexcept {
    if (hidden_.empty() && nameHidden() != 0 && moveToHidden() != 0) return -1;
    if (faults::call(faults::Operation::rename, hidden_, [&] {
            return ::renameat(folderFd_, hidden_.c_str(), folderFd_, diskName_.c_str());
        }) != 0) {
        return -1;
    }
    hidden_.clear();
    placed_ = true;
    return syncFolder();
}

int AddressFileReplacement::create() noexcept {
    if (hidden_.empty()) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        if (faults::call(faults::Operation::rename, diskName_, [&] {
                return ::linkat(AT_FDCWD, self.c_str(), folderFd_, diskName_.c_str(),
                                AT_SYMLINK_FOLLOW);
            }) == 0) {
            placed_ = true;
            return syncFolder();
        }
        if (errno == EEXIST || moveToHidden() != 0) return -1;
    }
    if (faults::call(faults::Operation::rename, hidden_, [&] {
            return renameNoReplace(folderFd_, hidden_.c_str(), diskName_.c_str());
        }) != 0) {
        return -1;
    }
    hidden_.clear();
    placed_ = true;
    return syncFolder();
}

}  // namespace kartolino
