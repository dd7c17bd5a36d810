#include "platform/OutputFile.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <tuple>
#include <utility>

#include "platform/FaultSeam.h"
#include "platform/FileIo.h"

namespace kartolino {

namespace {

// The signals by which a user or the system ends a tool. Each first removes the named temporary
// files, then ends the tool as it would have ended it (exit status 128 + the signal).
constexpr int endingSignals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr int signalCount = static_cast<int>(std::size(endingSignals));

// The longest chain of symbolic links that is followed, as long as the kernel's.
constexpr int linkHops = 40;

// The temporary files of the process that have a name, for the signal handler: a folder and a
// name each. Changed only with the ending signals held back, so the handler never sees half.
struct NamedTemporary {
    volatile std::sig_atomic_t used = 0;
    int folder = -1;
    char name[NAME_MAX + 1] = {};
};
NamedTemporary namedTemporaries[4];

extern "C" void removeTemporariesAndEnd(int signal) {
    for (const NamedTemporary& t : namedTemporaries) {
        if (t.used) ::unlinkat(t.folder, t.name, 0);
    }
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    ::sigaction(signal, &byDefault, nullptr);
    sigset_t own;
    sigemptyset(&own);
    sigaddset(&own, signal);
    ::sigprocmask(SIG_UNBLOCK, &own, nullptr);
    ::raise(signal);
}

sigset_t endingSignalSet() noexcept {
    sigset_t set;
    sigemptyset(&set);
    for (int s : endingSignals) sigaddset(&set, s);
    return set;
}

// Holds the ending signals back while a temporary file gets or loses its name, so that the
// handler finds either no file or one it knows of.
class EndingSignalsHeld {
  public:
    EndingSignalsHeld() noexcept {
        const sigset_t set = endingSignalSet();
        ::pthread_sigmask(SIG_BLOCK, &set, &before_);
    }
    ~EndingSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

  private:
    sigset_t before_;
};

// The handlers stand while any file is being replaced. A signal that the tool was started with
// ignored (nohup) stays ignored. SIGXFSZ is ignored as well: a write past the file size limit
// then fails with EFBIG and takes the way of any failed write instead of ending the tool.
struct Handlers {
    int users = 0;
    struct sigaction before[signalCount + 1] = {};
};
Handlers handlers;

void setHandlers() noexcept {
    if (handlers.users++ > 0) return;
    struct sigaction remove {};
    remove.sa_handler = removeTemporariesAndEnd;
    remove.sa_mask = endingSignalSet();
    for (int i = 0; i < signalCount; ++i) {
        ::sigaction(endingSignals[i], nullptr, &handlers.before[i]);
        if (handlers.before[i].sa_handler != SIG_IGN)
            ::sigaction(endingSignals[i], &remove, nullptr);
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, &handlers.before[signalCount]);
}

void restoreHandlers() noexcept {
    if (--handlers.users > 0) return;
    for (int i = 0; i < signalCount; ++i)
        ::sigaction(endingSignals[i], &handlers.before[i], nullptr);
    ::sigaction(SIGXFSZ, &handlers.before[signalCount], nullptr);
}

// Pre: the ending signals are held back. The slot that now names the file, -1 when all are
// taken.
int rememberTemporary(int folder, const std::string& name) noexcept {
    for (int i = 0; i < static_cast<int>(std::size(namedTemporaries)); ++i) {
        NamedTemporary& t = namedTemporaries[i];
        if (t.used) continue;
        t.folder = folder;
        std::memcpy(t.name, name.c_str(), name.size() + 1);
        t.used = 1;
        return i;
    }
    return -1;
}

void forgetTemporary(int slot) noexcept {
    if (slot >= 0) namedTemporaries[slot].used = 0;
}

OutputFile::Kind kindOf(mode_t mode) noexcept {
    using Kind = OutputFile::Kind;
    if (S_ISREG(mode)) return Kind::regularFile;
    if (S_ISCHR(mode)) return Kind::characterDevice;
    if (S_ISFIFO(mode)) return Kind::fifo;
    if (S_ISDIR(mode)) return Kind::folder;
    if (S_ISSOCK(mode)) return Kind::socket;
    if (S_ISBLK(mode)) return Kind::blockDevice;
    return Kind::other;
}

// ".NAME.XXXXXX" beside NAME, six random letters or digits, the whole within a name's length.
std::string temporaryName(const std::string& entry) {
    static constexpr char letters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[6];
    if (::getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
        static unsigned counter = 0;
        const unsigned seed = static_cast<unsigned>(::getpid()) * 2654435761u ^
                              static_cast<unsigned>(std::time(nullptr)) ^ ++counter * 40503u;
        for (std::size_t i = 0; i < sizeof random; ++i) random[i] = (seed >> (i * 5)) & 0xff;
    }
    std::string name = "." + entry.substr(0, NAME_MAX - 8) + ".";
    for (unsigned char r : random) name += letters[r % (sizeof letters - 1)];
    return name;
}

std::string readLink(const std::string& path) {
    std::string text(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink(path.c_str(), text.data(), text.size());
        if (length < 0) return {};
        if (static_cast<std::size_t>(length) < text.size()) {
            text.resize(static_cast<std::size_t>(length));
            return text;
        }
        text.resize(text.size() * 2);
    }
}

}  // namespace

OutputFile::OutputFile(std::string name) : name_(std::move(name)) {}

OutputFile::~OutputFile() {
    discard();
}

bool OutputFile::open() {
    if (name_.empty()) {
        kind_ = Kind::standardOutput;
        fd_ = STDOUT_FILENO;
        return true;
    }
    // A name whose kind changes between the look and the open is looked at again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!openOnce()) {
            discard();
            return false;
        }
        if (fd_ >= 0) return true;
    }
    return fail(EAGAIN);
}

// True with no file open where the name's kind changed meanwhile.
bool OutputFile::openOnce() {
    if (!find()) return false;
    if (replaces()) return openTemporary();
    if (kind_ == Kind::characterDevice || kind_ == Kind::fifo) return openStraight();
    return fail(0);
}

// Follows the name's symbolic links to the name of what is written.
bool OutputFile::find() {
    std::string path = name_;
    for (int hop = 0;; ++hop) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0) {
            if (errno != ENOENT) return fail(errno);
            kind_ = Kind::missing;
            break;
        }
        if (!S_ISLNK(status.st_mode)) {
            kind_ = kindOf(status.st_mode);
            keptMode_ = static_cast<int>(status.st_mode & 0777);
            keptOwner_ = status.st_uid;
            keptGroup_ = status.st_gid;
            break;
        }
        if (hop == linkHops) return fail(ELOOP);
        const std::string link = readLink(path);
        if (link.empty()) return fail(errno);
        const std::filesystem::path from = std::filesystem::path(path).parent_path();
        path = link.front() == '/' || from.empty() ? link : (from / link).string();
    }
    target_ = path;
    targetEntry_ = std::filesystem::path(path).filename().string();
    if (targetEntry_.empty() || targetEntry_ == "." || targetEntry_ == "..") {
        kind_ = Kind::folder;  // "out/": a folder's name, whether it is there or not
        return fail(0);
    }
    return true;
}

bool OutputFile::openTemporary() {
    const std::filesystem::path folder = std::filesystem::path(target_).parent_path();
    folderName_ = folder.empty() ? "." : folder.string();
    folderFd_ = ::open(folderName_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd_ < 0) return fail(errno);
    setHandlers();
    handlers_ = true;
    // Without a name the file cannot be left behind, whatever ends the tool; it is given one
    // through /proc at commit().
    if (::access("/proc/self/fd", X_OK) == 0) {
        fd_ = faults::call(faults::Operation::open, targetEntry_, [&] {
            return ::openat(folderFd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        });
        unnamed_ = fd_ >= 0;
    }
    if (fd_ < 0) {
        EndingSignalsHeld held;
        for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
            const std::string name = temporaryName(targetEntry_);
            fd_ = faults::call(faults::Operation::open, targetEntry_, [&] {
                return ::openat(folderFd_, name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC,
                                0666);
            });
            if (fd_ < 0 && errno != EEXIST) return fail(errno);
            if (fd_ < 0) continue;
            temporary_ = name;
            slot_ = rememberTemporary(folderFd_, name);
            if (slot_ < 0) return fail(EMFILE);
        }
        if (fd_ < 0) return fail(EEXIST);
    }
    if (kind_ == Kind::regularFile) keepModeAndOwner();
    return true;
}

// The replaced file's permissions, and its owner where it may be given (root replacing a
// user's file); a new file is made with 0666 less the umask, and is ours.
void OutputFile::keepModeAndOwner() noexcept {
    if (keptOwner_ != ::geteuid() || keptGroup_ != ::getegid()) {
        if (::fchown(fd_, keptOwner_, keptGroup_) != 0) std::ignore = ::fchown(fd_, -1, keptGroup_);
    }
    ::fchmod(fd_, static_cast<mode_t>(keptMode_));
}

bool OutputFile::openStraight() {
    const Kind seen = kind_;
    int fd;
    do {
        fd = faults::call(faults::Operation::open, targetEntry_, [&] {
            return ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
        });
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno == ELOOP ? true : fail(errno);  // a link now: looked at again
    struct stat status {};
    if (::fstat(fd, &status) != 0 || kindOf(status.st_mode) != seen) {
        ::close(fd);
        return true;
    }
    fd_ = fd;
    return true;
}

bool OutputFile::write(std::string_view bytes) {
    if (fd_ < 0) return fail(EBADF);
    if (fileio::writeAll(fd_, targetEntry_, bytes.data(), bytes.size()) < 0) {
        fail(errno);
        discard();  // the output cannot be whole any more
        return false;
    }
    return true;
}

bool OutputFile::commit() {
    if (fd_ < 0) return fail(EBADF);
    if (!replaces()) {
        const int fd = std::exchange(fd_, -1);
        if (fd != STDOUT_FILENO && ::close(fd) != 0) return fail(errno);
        return true;
    }
    EndingSignalsHeld held;
    const bool done = [&] {
        if (fileio::syncData(fd_, targetEntry_) != 0) return fail(errno);
        if (unnamed_ && !nameTemporary()) return false;
        if (::close(std::exchange(fd_, -1)) != 0) return fail(errno);
        if (faults::call(faults::Operation::rename, targetEntry_, [&] {
                return ::renameat(folderFd_, temporary_.c_str(), folderFd_, targetEntry_.c_str());
            }) != 0) {
            return fail(errno);
        }
        temporary_.clear();
        return true;
    }();
    if (!done) {
        discard();
        return false;
    }
    forgetTemporary(std::exchange(slot_, -1));
    // The new name reaches the disk.
    const bool synced = fileio::syncData(folderFd_, folderName_) == 0 || fail(errno);
    closeAll();
    return synced;
}

// Pre: the ending signals are held back until the name is gone again or renamed.
bool OutputFile::nameTemporary() {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = temporaryName(targetEntry_);
        if (::linkat(AT_FDCWD, self.c_str(), folderFd_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            temporary_ = name;
            // For a signal that another thread takes meanwhile.
            slot_ = rememberTemporary(folderFd_, name);
            return true;
        }
        if (errno != EEXIST) return fail(errno);
    }
    return fail(EEXIST);
}

void OutputFile::discard() noexcept {
    EndingSignalsHeld held;
    if (fd_ >= 0 && fd_ != STDOUT_FILENO) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlinkat(folderFd_, temporary_.c_str(), 0);
    temporary_.clear();
    forgetTemporary(std::exchange(slot_, -1));
    closeAll();
}

void OutputFile::closeAll() noexcept {
    if (folderFd_ >= 0) ::close(folderFd_);
    folderFd_ = -1;
    if (handlers_) restoreHandlers();
    handlers_ = false;
}

// Keeps the first failure's errno, the one that the tool reports.
bool OutputFile::fail(int error) noexcept {
    if (error_ == 0) error_ = error;
    return false;
}

}  // namespace kartolino
