// The ports behind the printer channel: the spool file, a device or file named by the user, and
// a command that reads the bytes.
#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ExitRequest.h"
#include "platform/Failure.h"
#include "platform/FaultSeam.h"
#include "platform/Files.h"
#include "platform/Printer.h"
#include "platform/TerminalSignals.h"

extern char** environ;

namespace kartolino {

namespace {

constexpr const char* spoolFileName = "LPT1.PRN";

// What the printer's status byte says before bytes are sent; 0 when it is ready.
int printerStatusFailure(int fd) noexcept {
    int status = 0;
    if (::ioctl(fd, LPGETSTATUS, &status) != 0) return 0;  // no parallel printer behind it
    if (status & LP_POUTPA) return failure::printerOutOfPaper;
    if (!(status & LP_PSELECD)) return failure::printerNotReady;
    if (!(status & LP_PERRORP)) return failure::printerWriteFault;
    return 0;
}

// Writing to a command that has ended must be a failure, not the end of the program: SIGPIPE is
// held back while the bytes go out, and one that this write raised is taken back.
class SigpipeHeld {
  public:
    SigpipeHeld() noexcept {
        sigemptyset(&pipeOnly_);
        sigaddset(&pipeOnly_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        wasPending_ = sigismember(&pending, SIGPIPE) == 1;
        sigprocmask(SIG_BLOCK, &pipeOnly_, &previous_);
    }
    ~SigpipeHeld() {
        if (broken && !wasPending_) {
            timespec none{};
            while (sigtimedwait(&pipeOnly_, nullptr, &none) < 0 && errno == EINTR) {
            }
        }
        sigprocmask(SIG_SETMASK, &previous_, nullptr);
    }
    SigpipeHeld(const SigpipeHeld&) = delete;
    SigpipeHeld& operator=(const SigpipeHeld&) = delete;

    bool broken = false;  // set when a write met EPIPE

  private:
    sigset_t pipeOnly_;
    sigset_t previous_;
    bool wasPending_ = false;
};

// Writes all the bytes; returns 0 or the errno of the write that failed. A printer that takes
// nothing (off line, or a command that reads nothing) is left when the program is asked to end.
// A descriptor that does not block (a command's pipe, a FIFO) is waited for with the terminal
// watched.
int writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        exitRequest::throwIfPending();  // a signal cuts a blocked write short
        ssize_t done = faults::call(faults::Operation::printerWrite, {},
                                    [&] { return ::write(fd, bytes.data(), bytes.size()); });
        if (done < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                TerminalSignals::awaitOutside(fd, POLLOUT);
                continue;
            }
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(done));
    }
    return 0;
}

// A device or a file, written raw. On a printer device the status is asked before each write.
class DescriptorPort : public PrinterPort {
  public:
    // A device may be opened without waiting for a printer that is off line; its bytes are
    // written blocking all the same, as are a file's. A FIFO stays non-blocking: a reader that
    // takes nothing is waited for with the terminal watched, so that Ctrl+C and Ctrl+Z are seen
    // while the pipe is full. (A printer device cannot: the parallel port's driver cannot be
    // polled.)
    explicit DescriptorPort(int fd) : fd_(fd) {
        struct stat st {};
        const bool known = ::fstat(fd_, &st) == 0;
        isDevice_ = known && S_ISCHR(st.st_mode);
        const int flags = ::fcntl(fd_, F_GETFL);
        if ((!known || !S_ISFIFO(st.st_mode)) && flags >= 0 && (flags & O_NONBLOCK))
            ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
    }
    ~DescriptorPort() override { DescriptorPort::closeQuietly(); }

    void write(std::string_view bytes) override {
        if (fd_ < 0) throw Failure(failure::noPrinterPort);
        if (isDevice_) {
            if (int number = printerStatusFailure(fd_)) throw Failure(number);
        }
        int error = writeAll(fd_, bytes);
        if (error == 0) return;
        if (!isDevice_) throw Failure(failureForErrno(error));
        if (error == ENOSPC) throw Failure(failure::printerOutOfPaper);
        int number = printerStatusFailure(fd_);
        throw Failure(number != 0 ? number : failure::deviceIoError);
    }

    void close() override {
        int fd = fd_;
        fd_ = -1;
        if (fd >= 0 && faults::reported(faults::Operation::printerClose, {}, ::close(fd)) != 0 &&
            errno != EINTR) {
            throw Failure(isDevice_ ? failure::deviceIoError : failureForErrno(errno));
        }
    }

  private:
    void closeQuietly() noexcept {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    int fd_;
    bool isDevice_ = false;
};

// A command line run by /bin/sh that gets the bytes on its standard input. Its exit status
// tells at the close whether the bytes were printed.
class CommandPort : public PrinterPort {
  public:
    explicit CommandPort(const std::string& command) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) throw Failure(failure::noPrinterPort);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
        // What the command says ("request id is ...") would land in the middle of the screen.
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        // In a process group of its own, so that the program can end the whole command line
        // (sh forks even a single command, and a pipeline has several) and none of it goes on
        // printing after the program has ended.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // The program ignores SIGXFSZ; the command starts with it at its default.
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGXFSZ);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
        posix_spawnattr_setpgroup(&attributes, 0);
        const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
        int error = faults::injected(faults::Operation::printerOpen, command);
        if (error == 0) {
            error = posix_spawn(&child_, "/bin/sh", &actions, &attributes,
                                const_cast<char* const*>(argv), environ);
        }
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        ::close(ends[0]);
        if (error != 0) {
            ::close(ends[1]);
            throw Failure(error == ENOMEM ? failure::outOfMemory : failure::noPrinterPort);
        }
        fd_ = ends[1];
        // The write end alone: the command's standard input blocks as usual.
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
        childEnd_ = static_cast<int>(::syscall(SYS_pidfd_open, child_, 0));
        if (childEnd_ >= 0) ::fcntl(childEnd_, F_SETFD, FD_CLOEXEC);
    }
    ~CommandPort() override {
        if (fd_ >= 0) ::close(fd_);
        if (child_ > 0) waitForChild();
        if (childEnd_ >= 0) ::close(childEnd_);
    }

    void write(std::string_view bytes) override {
        if (fd_ < 0) throw Failure(failure::noPrinterPort);
        SigpipeHeld held;
        int error = writeAll(fd_, bytes);
        if (error == 0) return;
        held.broken = error == EPIPE;
        throw Failure(error == EPIPE ? failure::printerWriteFault : failureForErrno(error));
    }

    void close() override {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        if (child_ <= 0) return;
        // Until the command ends, with the terminal watched; the destructor ends the command
        // when this wait ends the program.
        while (childEnd_ >= 0 && !exitRequest::pending()) {
            pollfd ended{childEnd_, POLLIN, 0};
            if (::poll(&ended, 1, 0) > 0) break;
            TerminalSignals::awaitOutside(childEnd_, POLLIN);
        }
        int status = waitForChild();
        exitRequest::throwIfPending();
        const bool failed = faults::injected(faults::Operation::printerClose) != 0;
        if (failed || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            throw Failure(failure::deviceIoError);
        }
    }

  private:
    // A command that does not end holds the program only until it is asked to end.
    int waitForChild() noexcept {
        int status = 0;
        for (;;) {
            if (exitRequest::pending()) ::kill(-child_, SIGKILL);
            if (::waitpid(child_, &status, 0) >= 0 || errno != EINTR) break;
        }
        child_ = -1;
        return status;
    }

    int fd_ = -1;
    pid_t child_ = -1;
    int childEnd_ = -1;  // readable once the command has ended (-1 where the kernel has none)
};

std::unique_ptr<PrinterPort> openPath(const std::string& path) {
    // Devices are never created: a printer that is not there is no printer port. Any other
    // file is made when it is missing.
    bool device = path.starts_with("/dev/");
    int flags = O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC | O_NONBLOCK | (device ? 0 : O_CREAT);
    int fd = faults::call(faults::Operation::printerOpen, path,
                          [&] { return ::open(path.c_str(), flags, 0666); });
    if (fd < 0) throw Failure(errno == ENOMEM ? failure::outOfMemory : failure::noPrinterPort);
    return std::make_unique<DescriptorPort>(fd);
}

}  // namespace

std::unique_ptr<PrinterPort> openPrinterPort(const char* setting, const Files& files) {
    std::string_view chosen = setting ? setting : "";
    if (chosen.empty()) {
        int fd = faults::call(faults::Operation::printerOpen, spoolFileName, [&] {
            return ::openat(files.descriptor(), spoolFileName,
                            O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
        });
        if (fd < 0) throw Failure(failure::noPrinterPort);
        return std::make_unique<DescriptorPort>(fd);
    }
    if (chosen.front() == '|') {
        std::string command(chosen.substr(1));
        if (command.find_first_not_of(" \t") == std::string::npos) {
            throw Failure(failure::noPrinterPort);
        }
        return std::make_unique<CommandPort>(command);
    }
    return openPath(std::string(chosen));
}

}  // namespace kartolino
