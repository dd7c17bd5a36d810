#include "platform/PtyShell.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/Console.h"
#include "platform/Failure.h"
#include "platform/FaultSeam.h"
#include "platform/KeyDecoder.h"
#include "platform/TeletypeFilter.h"
#include "platform/ThisProgram.h"

extern char** environ;

namespace kartolino {

namespace {

constexpr std::size_t longestCommandLine = 124;

bool startsWith(const char* entry, std::string_view name) {
    return std::string_view(entry).starts_with(name);
}

bool isFolder(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Everything the child needs, made before the fork: after it only exec may follow.
struct CommandSetting {
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    std::vector<char*> argv;
    std::vector<char*> envp;

    CommandSetting(std::string_view commandLine, const std::string& helpers) {
        const char* comspec = std::getenv("COMSPEC");
        bool ownInterpreter = comspec && *comspec;
        if (ownInterpreter) {
            arguments = {comspec, "/C", std::string(commandLine)};
        } else {
            // -f: like the system's own command interpreter the shell leaves "*" and "?" to the
            // commands, which match them without regard to case ("dir *.ETT").
            arguments = {"/bin/sh", "-f", "-c", std::string(commandLine)};
        }
        for (char** entry = environ; *entry; ++entry) {
            if (startsWith(*entry, "TERM=") || startsWith(*entry, "COLUMNS=") ||
                startsWith(*entry, "LINES=")) {
                continue;
            }
            if (!ownInterpreter && startsWith(*entry, "PATH=")) continue;
            environment.emplace_back(*entry);
        }
        environment.emplace_back("TERM=dumb");
        environment.emplace_back("COLUMNS=80");
        environment.emplace_back("LINES=25");
        if (!ownInterpreter) {
            const char* path = std::getenv("PATH");
            std::string rest = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
            environment.push_back("PATH=" + (helpers.empty() ? rest : helpers + ":" + rest));
        }
        for (std::string& a : arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
    }
};

int startFailure(int error) noexcept {
    return error == ENOMEM || error == EAGAIN ? failure::outOfMemory : failure::badArgument;
}

// The running command: its pseudo-terminal and its process. Leaving early (a failure or the end
// of the program while it runs) hangs the command up and collects it.
class RunningCommand {
  public:
    RunningCommand(int master, pid_t child) noexcept : master_(master), child_(child) {}
    ~RunningCommand() {
        if (master_ >= 0) ::close(master_);
        if (child_ > 0) {
            ::kill(-child_, SIGHUP);
            ::kill(child_, SIGKILL);
            waitForEnd();
        }
    }
    RunningCommand(const RunningCommand&) = delete;
    RunningCommand& operator=(const RunningCommand&) = delete;

    int master() const noexcept { return master_; }

    // Its exit status does not matter.
    void waitForEnd() noexcept {
        int status = 0;
        while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
        }
        child_ = -1;
    }

  private:
    int master_;
    pid_t child_;
};

void sendToCommand(int master, std::string_view bytes) noexcept {
    while (!bytes.empty()) {
        ssize_t done = ::write(master, bytes.data(), bytes.size());
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return;  // a command that reads nothing loses the keys
        bytes.remove_prefix(static_cast<std::size_t>(done));
    }
}

}  // namespace

std::string helperFolderFor(const std::string& executable) {
    const std::string folder = executable.substr(0, executable.rfind('/'));
    if (std::string beside = folder + "/helpers"; isFolder(beside)) return beside;
    const std::string prefix = folder.substr(0, folder.rfind('/'));
    if (std::string installed = prefix + "/libexec/kartolino"; isFolder(installed)) {
        return installed;
    }
    return {};
}

std::string helperFolderOfThisProgram() {
    const std::string exe = thisExecutable();
    return exe.empty() ? std::string() : helperFolderFor(exe);
}

void PtyShell::runShellCommand(Console& console, std::string_view commandLine) {
    if (commandLine.size() > longestCommandLine) throw Failure(failure::badArgument);
    CommandSetting setting(commandLine, helperFolder_);

    int execReport[2];
    if (::pipe2(execReport, O_CLOEXEC) != 0) throw Failure(startFailure(errno));
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int master = -1;
    pid_t child = faults::call(faults::Operation::shellStart, commandLine,
                               [&] { return ::forkpty(&master, nullptr, nullptr, &size); });
    if (child < 0) {
        int error = errno;
        ::close(execReport[0]);
        ::close(execReport[1]);
        throw Failure(startFailure(error));
    }
    if (child == 0) {
        // The command starts with the signals as a shell would find them.
        for (int signal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGCHLD, SIGTSTP, SIGTTIN,
                           SIGTTOU, SIGWINCH, SIGXFSZ}) {
            ::signal(signal, SIG_DFL);
        }
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execvpe(setting.argv[0], setting.argv.data(), setting.envp.data());
        int error = errno;
        ssize_t ignored = ::write(execReport[1], &error, sizeof error);
        (void)ignored;
        ::_exit(127);
    }
    ::close(execReport[1]);
    RunningCommand command(master, child);

    // The report pipe closes without a word when exec succeeds.
    int execError = 0;
    ssize_t got;
    while ((got = ::read(execReport[0], &execError, sizeof execError)) < 0 && errno == EINTR) {
    }
    ::close(execReport[0]);
    if (got == static_cast<ssize_t>(sizeof execError)) {
        command.waitForEnd();
        throw Failure(startFailure(execError));
    }

    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    TeletypeFilter filter;
    char chunk[4096];
    for (;;) {
        ssize_t n = ::read(master, chunk, sizeof chunk);
        if (n > 0) {
            console.writeTeletype(
                filter.feed(std::string_view(chunk, static_cast<std::size_t>(n))));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            console.flush();
            if (auto key = console.terminal().nextKey(std::nullopt, master)) {
                sendToCommand(master, bytesForKey(*key));
            }
            continue;
        }
        break;  // EIO: every process of the command has let go of its terminal
    }
    console.flush();
    command.waitForEnd();
}

}  // namespace kartolino
