#include "platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "platform/Cp437.h"
#include "platform/Failure.h"
#include "platform/FaultSeam.h"
#include "platform/FileLock.h"

namespace kartolino {

namespace {

struct ErrnoFailure {
    int error;
    int number;
};

// How the file system's errors reach the user as failure numbers. EBADF is a write into a file
// that was opened only for reading, as one is where it or its mount may not be written.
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
    {EUCLEAN, failure::unreadableMedium}, {EBADF, failure::writeProtected},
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

// The code page's small letters beside their capitals: with a to z, the letters whose case does
// not count in a name.
constexpr std::string_view smallLetters = "üäöéçåæñ"_cp;
constexpr std::string_view capitalLetters = "ÜÄÖÉÇÅÆÑ"_cp;
static_assert(smallLetters.size() == capitalLetters.size());

constexpr std::array<char, 256> caseFolding = [] {
    std::array<char, 256> table{};
    for (std::size_t b = 0; b < table.size(); ++b) table[b] = static_cast<char>(b);
    for (char c = 'a'; c <= 'z'; ++c) table[static_cast<unsigned char>(c)] = c - 'a' + 'A';
    for (std::size_t i = 0; i < smallLetters.size(); ++i)
        table[static_cast<unsigned char>(smallLetters[i])] = capitalLetters[i];
    return table;
}();

// Code page 437 text with the letters whose case does not count in capitals.
std::string caseFolded(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = caseFolding[static_cast<unsigned char>(c)];
    return out;
}

// Whether `name` still leads to the open file: the entry itself, or where `throughLink` the file
// that a symbolic link of that name leads to.
bool leadsTo(int dirFd, const std::string& name, int fd, bool throughLink) noexcept {
    struct stat opened {};
    struct stat named {};
    if (::fstat(fd, &opened) != 0 ||
        ::fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
        return false;
    }
    if (S_ISLNK(named.st_mode) && (!throughLink || ::fstatat(dirFd, name.c_str(), &named, 0) != 0))
        return false;
    return named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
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

// Takes the lock that keeps other running copies of the program away from the file: 0 when it
// is held, or when the file system has no locks; EWOULDBLOCK when another copy keeps it.
int takeLock(int fd, std::string_view name, short type, bool waitAMoment) {
    return filelock::lockWholeFile(fd, name, type, waitAMoment) == filelock::Outcome::heldByAnother
               ? EWOULDBLOCK
               : 0;
}

// Whether another process holds any lock of the file, a reading lock as well: asked as for the
// lock that would keep them all out.
bool lockedByAnother(int fd) noexcept {
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    return ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

constexpr bool mayNotBeWritten(int error) noexcept {
    return error == EACCES || error == EROFS || error == EPERM;
}

// The lock of a file that is about to lose its name (deleted or renamed), held until the name is
// gone: the lock that an open of the file takes, so that no running copy of the program stores
// into a file whose name is taken away, nor opens it meanwhile (its open finds the name
// changed). A file that may not be written is opened for reading, and a reading lock of
// another copy keeps it as well.
class NameLock {
  public:
    NameLock(int dirFd, const std::string& entry, Files::Locking locking) {
        const bool waitAMoment = locking == Files::Locking::whileReadOrWritten;
        constexpr int attempts = 3;
        for (int attempt = 0; attempt < attempts; ++attempt) {
            short type = F_WRLCK;
            fd_ = openForLock(dirFd, entry, O_RDWR);
            if (fd_ < 0 && mayNotBeWritten(errno)) {
                type = F_RDLCK;
                fd_ = openForLock(dirFd, entry, O_RDONLY);
            }
            if (fd_ < 0) {
                // A file that may not be opened at all is open in no copy of the program either.
                error_ = errno == EACCES || errno == EPERM ? 0 : errno;
                return;
            }
            error_ = takeLock(fd_, entry, type, waitAMoment);
            if (error_ == 0 && type == F_RDLCK && lockedByAnother(fd_)) error_ = EWOULDBLOCK;
            if (error_ != 0) return;
            // Whoever held the lock before may have deleted the file, renamed it or put
            // another file under its name meanwhile: the name's file now is locked afresh.
            if (leadsTo(dirFd, entry, fd_, false)) return;
            ::close(fd_);
            fd_ = -1;
        }
        error_ = EWOULDBLOCK;  // the name keeps changing under another program's hands
    }
    ~NameLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    NameLock(const NameLock&) = delete;
    NameLock& operator=(const NameLock&) = delete;

    // 0 when the name may be taken away; else an errno: ENOENT when the name is gone,
    // EWOULDBLOCK when another copy uses the file, or what the open met.
    int error() const noexcept { return error_; }

  private:
    static int openForLock(int dirFd, const std::string& entry, int access) {
        // O_NONBLOCK keeps a FIFO that has taken the name from hanging the open.
        return faults::call(faults::Operation::open, entry, [&] {
            return ::openat(dirFd, entry.c_str(), access | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        });
    }

    int fd_ = -1;
    int error_ = 0;
};

}  // namespace

std::string upperCased(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string diskSpelling(std::string_view name) {
    return cp437::toUtf8(name);
}

std::string programSpelling(std::string_view entry) {
    std::string out;
    out.reserve(entry.size());
    for (std::size_t pos = 0; pos < entry.size();) {
        const char32_t character = cp437::decodeUtf8(entry, pos);
        const std::optional<std::uint8_t> byte =
            character == 0xFFFD ? std::nullopt : cp437::byteOf(character);
        if (!byte) return std::string(entry);
        out.push_back(static_cast<char>(*byte));
    }
    return out;
}

bool nameMatches(std::string_view pattern, std::string_view entry) {
    const std::string name = caseFolded(programSpelling(entry));
    if (name.find('.') != name.rfind('.')) return false;
    const std::string wanted = caseFolded(pattern);
    NameParts p = split(wanted);
    NameParts n = split(name);
    return partMatches(p.base, n.base) && partMatches(p.extension, n.extension);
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
    const std::string exact = diskSpelling(resolvedName);
    std::optional<std::vector<std::string>> names = entryNames(dirFd_);
    if (!names) {
        // A directory that may be searched but not read: only the exact spellings can be
        // found, in UTF-8 and in the code page's bytes.
        for (const std::string& spelling : {exact, std::string(resolvedName)}) {
            if (exists(dirFd_, spelling.c_str())) return spelling;
        }
        return {};
    }
    std::string found;
    for (const std::string& name : *names) {
        if (name == exact) return name;
        // Of other spellings the first in byte order, which puts capitals first.
        if (nameMatches(resolvedName, name) && (found.empty() || name < found)) found = name;
    }
    return found;
}

bool Files::isReadOnly(const RecordFile& file) noexcept {
    const int flags = file.isOpen() ? ::fcntl(file.fd_, F_GETFL) : -1;
    return flags >= 0 && (flags & O_ACCMODE) == O_RDONLY;
}

RecordFile Files::open(std::string_view name, int recordLength, Locking locking, Access access) {
    if (recordLength < 1) throw Failure(failure::badArgument);
    const std::string resolved = resolveWithoutWildcards(*this, name);
    // The name may come or go between the look and the open while another program works in
    // the directory: the look is repeated a few times, never for ever.
    constexpr int attempts = 3;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        bool readOnly = access == Access::readOnly;
        std::string entry = existingEntry(resolved);
        const bool created = entry.empty();
        if (created && readOnly) throw Failure(failure::fileNotFound);
        if (created) entry = diskSpelling(resolved);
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
            mayNotBeWritten(errno)) {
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
        if (locking == Locking::whileOpen) {
            if (takeLock(fd, entry, readOnly ? F_RDLCK : F_WRLCK, false) != 0) {
                throw Failure(failure::writeProtected);
            }
            // Whoever held the lock before may have deleted the file, renamed it or put another
            // file under its name meanwhile (as the import replaces a file): only the file that
            // the name leads to now is used.
            if (!leadsTo(dirFd_, entry, fd, true)) continue;
        }
        // The new name itself reaches the disk now, so that the records put into the file
        // later cannot be lost with it.
        if (created) ::fsync(dirFd_);
        return file;
    }
    throw Failure(failure::writeProtected);  // the name is in use by another program
}

bool Files::closeAndDeleteIfEmpty(RecordFile& file) {
    if (!file.isOpen()) return false;
    // A file opened only for reading was there before (only an open for writing creates one),
    // and it may not be changed: it stays.
    struct stat opened {};
    const bool stillTheEmptyFile = !isReadOnly(file) && ::fstat(file.fd_, &opened) == 0 &&
                                   opened.st_size == 0 &&
                                   leadsTo(dirFd_, file.name(), file.fd_, false);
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

void Files::deleteFiles(std::string_view pattern, Locking locking) {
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
        const NameLock lock(dirFd_, match, locking);
        int error = lock.error();
        if (error == 0 && faults::call(faults::Operation::remove, match,
                                       [&] { return ::unlinkat(dirFd_, match.c_str(), 0); }) != 0) {
            error = errno;
        }
        if (error == 0 || error == ENOENT) continue;
        if (refused == 0) refused = deleteFailure(error);
    }
    if (refused != 0) throw Failure(refused);
}

void Files::renameFile(std::string_view oldName, std::string_view newName) {
    const std::string from = existingEntry(resolveWithoutWildcards(*this, oldName));
    const std::string newResolved = resolveWithoutWildcards(*this, newName);
    const std::string to = diskSpelling(newResolved);
    // Only files are renamed: a folder or a link of that name is no address file.
    if (from.empty() || !isRegularFile(dirFd_, from.c_str())) throw Failure(failure::fileNotFound);
    if (!existingEntry(newResolved).empty()) throw Failure(failure::fileExists);
    const NameLock lock(dirFd_, from, Locking::whileOpen);
    if (lock.error() != 0) throw Failure(failureForErrno(lock.error()));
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
