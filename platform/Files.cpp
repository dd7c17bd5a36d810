#include "platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "platform/Failure.h"
#include "platform/FaultSeam.h"

namespace kartolino {

namespace {

struct ErrnoFailure {
    int error;
    int number;
};

// How the file system's errors reach the user as failure numbers.
constexpr ErrnoFailure errnoFailures[] = {
    {ENOENT, failure::fileNotFound},      {EEXIST, failure::fileExists},
    {ENOTEMPTY, failure::fileExists},     {EXDEV, failure::renameAcrossDrives},
    {ENOTDIR, failure::pathNotFound},     {EISDIR, failure::pathNotFound},
    {ELOOP, failure::pathNotFound},       {ENOSPC, failure::diskFull},
    {EDQUOT, failure::diskFull},          {EFBIG, failure::diskFull},
    {EROFS, failure::writeProtected},     {EACCES, failure::writeProtected},
    {EPERM, failure::writeProtected},     {EWOULDBLOCK, failure::writeProtected},
    {EBUSY, failure::writeProtected},     {ETXTBSY, failure::writeProtected},
    {EIO, failure::deviceIoError},        {ENOMEM, failure::outOfMemory},
    {ENXIO, failure::noPrinterPort},      {ENODEV, failure::noPrinterPort},
    {ENAMETOOLONG, failure::badFileName}, {EILSEQ, failure::badFileName},
    {ENOMEDIUM, failure::driveNotReady},  {EMEDIUMTYPE, failure::unreadableMedium},
    {EUCLEAN, failure::unreadableMedium},
};

constexpr bool isWildcard(char c) noexcept {
    return c == '*' || c == '?';
}

// One part of a name (before or after the dot) against its pattern, as DOS compares them: both
// are thought padded with blanks, "?" matches any character or the padding, "*" the rest.
bool partMatches(std::string_view pattern, std::string_view part) noexcept {
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        char p = pattern[i];
        if (p == '*') return true;
        if (i >= part.size()) {
            if (p != '?') return false;
        } else if (p != '?' && p != part[i]) {
            return false;
        }
    }
    return part.size() <= pattern.size();
}

struct NameParts {
    std::string_view base;
    std::string_view extension;
};

NameParts split(std::string_view name) noexcept {
    auto dot = name.find('.');
    if (dot == std::string_view::npos) return {name, {}};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

// `pattern` is resolved (upper case); `fileName` as it stands in the directory.
bool nameMatches(std::string_view pattern, std::string_view fileName) {
    // A name with more than one dot is not a name of this program's kind: no pattern covers it.
    if (fileName.find('.') != fileName.rfind('.')) return false;
    std::string name = upperCased(fileName);
    NameParts p = split(pattern);
    NameParts n = split(name);
    return partMatches(p.base, n.base) && partMatches(p.extension, n.extension);
}

bool isRegularFile(int dirFd, const char* name) noexcept {
    struct stat st {};
    return ::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

bool exists(int dirFd, const char* name) noexcept {
    struct stat st {};
    return ::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
}

int renameNoReplace(int dirFd, const char* from, const char* to) noexcept {
#ifdef RENAME_NOREPLACE
    return ::renameat2(dirFd, from, dirFd, to, RENAME_NOREPLACE);
#else
    constexpr unsigned noReplace = 1;
    return static_cast<int>(::syscall(SYS_renameat2, dirFd, from, dirFd, to, noReplace));
#endif
}

// The names in the directory, "." and ".." left out; none (errno set) when it cannot be read.
std::optional<std::vector<std::string>> entryNames(int dirFd) {
    int listFd = faults::call(faults::Operation::list, {}, [&] {
        return ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    });
    if (listFd < 0) return std::nullopt;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(listFd), ::closedir);
    if (!dir) {
        int error = errno;
        ::close(listFd);
        errno = error;
        return std::nullopt;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir.get())) {
        std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    return names;
}

int deleteFailure(int error) noexcept {
    if (error == EACCES || error == EPERM || error == EROFS || error == EBUSY) {
        return failure::accessDenied;
    }
    return failureForErrno(error, failure::accessDenied);
}

// A write across the process's file size limit (ulimit -f) raises SIGXFSZ, which would end the
// program between the part of a record that fitted and the put's taking it back. Ignored, the
// write fails with EFBIG, and the put goes back and fails as on a full disk.
void letWritesFailAtTheFileSizeLimit() noexcept {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

// Takes the lock that keeps other running copies of the program away from the file (a reading
// lock, F_RDLCK, lets other readers in and keeps writers out). The lock
// belongs to this process, so the program itself may open a file twice; closing any of its
// descriptors of the file lets go of it.
void lockForThisProcess(int fd, short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    while (::fcntl(fd, F_SETLK, &lock) != 0) {
        if (errno == EINTR) continue;
        if (errno == EACCES || errno == EAGAIN) throw Failure(failure::writeProtected);
        return;  // a file system without locks: the file is used unlocked
    }
}

}  // namespace

std::string upperCased(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string addressFileName(std::string_view typedName) {
    return upperCased(typedName) + std::string(addressFileExtension);
}

int failureForErrno(int error, int fallback) noexcept {
    for (const ErrnoFailure& entry : errnoFailures) {
        if (entry.error == error) return entry.number;
    }
    return fallback;
}

Files::Files(const std::filesystem::path& directory) : directory_(directory) {
    letWritesFailAtTheFileSizeLimit();
    dirFd_ = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd_ < 0) {
        throw Failure(errno == ENOENT ? failure::pathNotFound : failureForErrno(errno));
    }
}

Files::~Files() {
    if (dirFd_ >= 0) ::close(dirFd_);
}

std::string Files::resolveName(std::string_view name) const {
    if (name.empty()) throw Failure(failure::badFileName);
    auto dot = name.find('.');
    if (dot != std::string_view::npos) {
        if (name.find('.', dot + 1) != std::string_view::npos) throw Failure(failure::badFileName);
        if (dot > 8) throw Failure(failure::badFileName);
    }
    for (char c : name) {
        auto byte = static_cast<unsigned char>(c);
        // "/" and "\" are refused as well, so that a name never leaves the directory.
        if (byte < 32 || byte == 127 ||
            std::string_view("\"+,:;<=>[]|/\\").find(c) != std::string_view::npos) {
            throw Failure(failure::badFileName);
        }
    }
    return upperCased(name);
}

namespace {

std::string resolveWithoutWildcards(const Files& files, std::string_view name) {
    std::string resolved = files.resolveName(name);
    for (char c : resolved) {
        if (isWildcard(c)) throw Failure(failure::badFileName);
    }
    return resolved;
}

}  // namespace

std::string Files::existingEntry(std::string_view resolvedName) const {
    const std::string resolved(resolvedName);
    std::optional<std::vector<std::string>> names = entryNames(dirFd_);
    // A directory that may be searched but not read: only the upper-case spelling can be found.
    if (!names) return exists(dirFd_, resolved.c_str()) ? resolved : std::string();
    std::string found;
    for (const std::string& name : *names) {
        if (name == resolved) return name;
        // Of other spellings the first in byte order, which puts capitals first.
        if (upperCased(name) == resolved && (found.empty() || name < found)) found = name;
    }
    return found;
}

RecordFile Files::open(std::string_view name, int recordLength, Locking locking, Access access) {
    if (recordLength < 1) throw Failure(failure::badArgument);
    const std::string resolved = resolveWithoutWildcards(*this, name);
    bool readOnly = access == Access::readOnly;
    // The name may come or go between the look and the open while another program works in
    // the directory: the look is repeated a few times, never for ever.
    constexpr int attempts = 3;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        std::string entry = existingEntry(resolved);
        const bool created = entry.empty();
        if (created && readOnly) throw Failure(failure::fileNotFound);
        if (created) entry = resolved;
        // O_NONBLOCK keeps a FIFO of that name from hanging the open; regular files ignore it.
        auto openAs = [&](bool onlyReading) {
            const int flags = (onlyReading ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NONBLOCK;
            return faults::call(faults::Operation::open, entry, [&] {
                return created ? ::openat(dirFd_, entry.c_str(), flags | O_CREAT | O_EXCL, 0666)
                               : ::openat(dirFd_, entry.c_str(), flags);
            });
        };
        int fd = openAs(readOnly);
        if (fd < 0 && !created && access == Access::readWriteElseReadOnly &&
            (errno == EACCES || errno == EROFS || errno == EPERM)) {
            readOnly = true;
            fd = openAs(true);
        }
        if (fd < 0) {
            const int error = errno;
            const bool gone = !created && error == ENOENT && !exists(dirFd_, entry.c_str());
            if (error == EEXIST || gone) continue;
            // A name that is there but leads nowhere (a dangling symbolic link), like a folder
            // that is gone, is a path that is not found.
            throw Failure(error == ENOENT ? failure::pathNotFound : failureForErrno(error));
        }
        RecordFile file(fd, entry, recordLength, locking == Locking::whileReadOrWritten);
        struct stat st {};
        if (::fstat(fd, &st) != 0) throw Failure(failureForErrno(errno));
        if (!S_ISREG(st.st_mode)) throw Failure(failure::pathNotFound);
        if (locking == Locking::whileOpen) lockForThisProcess(fd, readOnly ? F_RDLCK : F_WRLCK);
        // The new name itself reaches the disk now, so that the records put into the file
        // later cannot be lost with it.
        if (created) ::fsync(dirFd_);
        return file;
    }
    throw Failure(failure::writeProtected);  // the name is in use by another program
}

bool Files::closeAndDeleteIfEmpty(RecordFile& file) {
    if (!file.isOpen()) return false;
    struct stat opened {};
    struct stat named {};
    const bool stillTheEmptyFile =
        ::fstat(file.fd_, &opened) == 0 && opened.st_size == 0 &&
        ::fstatat(dirFd_, file.name().c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(named.st_mode) && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
    // Deleted while it is still open and locked, so that no other copy can have begun to use it.
    int error = 0;
    if (stillTheEmptyFile && faults::call(faults::Operation::remove, file.name(), [&] {
                                 return ::unlinkat(dirFd_, file.name().c_str(), 0);
                             }) != 0) {
        error = errno;
    }
    file.close();
    if (error != 0 && error != ENOENT) throw Failure(deleteFailure(error));
    return stillTheEmptyFile && error == 0;
}

void Files::deleteFiles(std::string_view pattern) {
    const std::string resolved = resolveName(pattern);
    std::vector<std::string> matches;
    if (std::any_of(resolved.begin(), resolved.end(), isWildcard)) {
        std::optional<std::vector<std::string>> names = entryNames(dirFd_);
        if (!names) throw Failure(failureForErrno(errno, failure::pathNotFound));
        for (const std::string& name : *names) {
            if (nameMatches(resolved, name) && isRegularFile(dirFd_, name.c_str())) {
                matches.push_back(name);
            }
        }
    } else {
        std::string entry = existingEntry(resolved);
        if (!entry.empty() && isRegularFile(dirFd_, entry.c_str())) matches.push_back(entry);
    }
    if (matches.empty()) throw Failure(failure::fileNotFound);
    // Every match that can go goes; the first refusal is reported afterwards.
    int refused = 0;
    for (const std::string& match : matches) {
        const int removed = faults::call(faults::Operation::remove, match,
                                         [&] { return ::unlinkat(dirFd_, match.c_str(), 0); });
        if (removed == 0 || errno == ENOENT) continue;
        if (refused == 0) refused = deleteFailure(errno);
    }
    if (refused != 0) throw Failure(refused);
}

void Files::renameFile(std::string_view oldName, std::string_view newName) {
    const std::string from = existingEntry(resolveWithoutWildcards(*this, oldName));
    const std::string to = resolveWithoutWildcards(*this, newName);
    // Only files are renamed: a folder or a link of that name is no address file.
    if (from.empty() || !isRegularFile(dirFd_, from.c_str())) throw Failure(failure::fileNotFound);
    if (!existingEntry(to).empty()) throw Failure(failure::fileExists);
    if (faults::call(faults::Operation::rename, from,
                     [&] { return renameNoReplace(dirFd_, from.c_str(), to.c_str()); }) == 0) {
        return;
    }
    int error = errno;
    if (error != EINVAL && error != ENOSYS && error != EOPNOTSUPP) {
        throw Failure(failureForErrno(error));
    }
    // The file system cannot rename without replacing: a new link fails as well when the new
    // name exists, so nothing is ever overwritten.
    if (::linkat(dirFd_, from.c_str(), dirFd_, to.c_str(), 0) == 0) {
        if (::unlinkat(dirFd_, from.c_str(), 0) != 0) {
            error = errno;
            ::unlinkat(dirFd_, to.c_str(), 0);
            throw Failure(failureForErrno(error));
        }
        return;
    }
    error = errno;
    if (error != EPERM && error != EOPNOTSUPP && error != ENOSYS) {
        throw Failure(failureForErrno(error));
    }
    // Neither (some removable media): the best that is left is to look before renaming.
    if (exists(dirFd_, to.c_str())) throw Failure(failure::fileExists);
    if (::renameat(dirFd_, from.c_str(), dirFd_, to.c_str()) != 0) {
        throw Failure(failureForErrno(errno));
    }
}

}  // namespace kartolino
