// What -o of kartolino-pdf and kartolino-export does with every kind of name it may be given,
// and that a replaced file is as before or as after whatever ends the tool: a failing write,
// sync or rename, the file size limit, a termination signal.
#include "platform/OutputFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/FaultSeam.h"
#include "support/TempDirectory.h"
#include "tools/AddressRecords.h"
#include "tools/ToolRun.h"

namespace kartolino::tools {
namespace {

namespace fs = std::filesystem;
using faults::Operation;
using test::fileText;
using test::runTool;
using test::TempDirectory;
using test::ToolRun;

const std::string pdfTool = KARTOLINO_PDF_TOOL;
const std::string exportTool = KARTOLINO_EXPORT_TOOL;
const std::string spool = "Hallo Welt\r\n";  // one page, a PDF of a few KB
const std::string oldBytes = "the old file\n";

// A tool, what it is given besides -o, and what tells its output.
struct Tool {
    const char* name;
    std::string program;
    std::vector<std::string> arguments;
    std::function<bool(const std::string&)> isOutput;
};

// What each tool reads: a spool file and an address file.
void prepare(const TempDirectory& dir) {
    dir.write("spool.prn", spool);
    dir.write("KUNDEN.ETT", test::recordOf({"Jörg", "Weiß", "", "", "", "", "", "", "", "", ""}));
}

std::string exported() {
    static const std::string csv = [] {
        TempDirectory dir;
        prepare(dir);
        return runTool(exportTool, {"kunden"}, dir.path).out;
    }();
    return csv;
}

const Tool writers[] = {
    {"kartolino-pdf",
     pdfTool,
     {"spool.prn"},
     [](const std::string& out) { return out.starts_with("%PDF-") && out.ends_with("%%EOF\n"); }},
    {"kartolino-export",
     exportTool,
     {"kunden"},
     [](const std::string& out) { return !out.empty() && out == exported(); }},
};

// Names in `folder` that a temporary file of the output would have.
std::set<std::string> hiddenNames(const fs::path& folder) {
    std::set<std::string> hidden;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".")) hidden.insert(name);
    }
    return hidden;
}

fs::file_type typeOf(const fs::path& path) {
    return fs::symlink_status(path).type();
}

// Where a symbolic link leads; empty when it is none (any more).
fs::path linkTarget(const fs::path& path) {
    std::error_code notALink;
    return fs::read_symlink(path, notALink);
}

unsigned permissionsOf(const fs::path& path) {
    struct stat status {};
    ::stat(path.c_str(), &status);
    return status.st_mode & 0777;
}

unsigned currentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// A device node of its own in the test's folder, so that root never risks the system's; for
// others the system's, which they cannot replace. Empty where neither can be had.
fs::path deviceNode(const TempDirectory& dir, const char* name, mode_t type, dev_t device,
                    const char* system) {
    if (::geteuid() != 0) return type == S_IFCHR ? system : "";
    if (::mknod((dir / name).c_str(), type | 0666, device) != 0) return "";
    return dir / name;
}

// Every kind of name that -o may be given, for each tool: what the tool must exit with, and how
// the name and what it leads to must stand afterwards.
TEST(OutputFile, EachKindOfNameIsReplacedWrittenStraightOrRefused) {
    struct Case {
        const char* what;
        // Makes what the name leads to; the name given to -o, empty to skip the case.
        std::function<fs::path(const TempDirectory&)> make;
        int status;
        const char* message;   // in the error, for a refusal or a failure
        fs::file_type staysA;  // what the name itself is afterwards
        // Looks at what it leads to afterwards, where there is more to see; `output` is what a
        // FIFO's reader got.
        std::function<void(const TempDirectory&, const fs::path&, const Tool&,
                           const std::string& output)>
            check = nullptr;
    };
    const Case cases[] = {
        {"a regular file: replaced, its mode kept (and its owner, for root)",
         [](const TempDirectory& dir) {
             dir.write("out", oldBytes);
             fs::permissions(dir / "out", fs::perms(0640));
             if (::geteuid() == 0) {
                 EXPECT_EQ(::chown((dir / "out").c_str(), 4321, 4322), 0);
             }
             return dir / "out";
         },
         0, "", fs::file_type::regular,
         [](const TempDirectory&, const fs::path& name, const Tool& tool, const std::string&) {
             EXPECT_TRUE(tool.isOutput(fileText(name)));
             EXPECT_EQ(permissionsOf(name), 0640u);
             struct stat status {};
             ::stat(name.c_str(), &status);
             if (::geteuid() == 0) {
                 EXPECT_EQ(status.st_uid, 4321u);
                 EXPECT_EQ(status.st_gid, 4322u);
             }
         }},
        {"a missing name: made with 0666 less the umask",
         [](const TempDirectory& dir) { return dir / "new"; }, 0, "", fs::file_type::regular,
         [](const TempDirectory&, const fs::path& name, const Tool& tool, const std::string&) {
             EXPECT_TRUE(tool.isOutput(fileText(name)));
             EXPECT_EQ(permissionsOf(name), 0666u & ~currentUmask());
         }},
        {"a chain of symbolic links: the file at its end replaced, the links stay",
         [](const TempDirectory& dir) {
             fs::create_directory(dir / "sub");
             dir.write("sub/target", oldBytes);
             fs::permissions(dir / "sub/target", fs::perms(0600));
             fs::create_symlink("sub/target", dir / "link");
             fs::create_symlink(dir / "link", dir / "first");
             return dir / "first";
         },
         0, "", fs::file_type::symlink,
         [](const TempDirectory& dir, const fs::path&, const Tool& tool, const std::string&) {
             EXPECT_EQ(linkTarget(dir / "first"), dir / "link");
             EXPECT_EQ(linkTarget(dir / "link"), "sub/target");
             EXPECT_TRUE(tool.isOutput(fileText(dir / "sub/target")));
             EXPECT_EQ(permissionsOf(dir / "sub/target"), 0600u);
             EXPECT_EQ(hiddenNames(dir / "sub"), std::set<std::string>{});
         }},
        {"a symbolic link that leads nowhere: the file it names made",
         [](const TempDirectory& dir) {
             fs::create_symlink("made", dir / "dangling");
             return dir / "dangling";
         },
         0, "", fs::file_type::symlink,
         [](const TempDirectory& dir, const fs::path&, const Tool& tool, const std::string&) {
             EXPECT_EQ(linkTarget(dir / "dangling"), "made");
             EXPECT_TRUE(tool.isOutput(fileText(dir / "made")));
         }},
        {"a FIFO: written straight, it stays a FIFO",
         [](const TempDirectory& dir) {
             ::mkfifo((dir / "fifo").c_str(), 0666);
             return dir / "fifo";
         },
         0, "", fs::file_type::fifo,
         [](const TempDirectory&, const fs::path&, const Tool& tool, const std::string& output) {
             EXPECT_TRUE(tool.isOutput(output)) << output.size() << " bytes read";
         }},
        {"the null device: written straight, it stays a device",
         [](const TempDirectory& dir) {
             return deviceNode(dir, "null", S_IFCHR, makedev(1, 3), "/dev/null");
         },
         0, "", fs::file_type::character},
        {"a full device: the failing write ends the tool, the device stays",
         [](const TempDirectory& dir) {
             return deviceNode(dir, "full", S_IFCHR, makedev(1, 7), "/dev/full");
         },
         1, "No space left on device", fs::file_type::character},
        {"a folder: refused",
         [](const TempDirectory& dir) {
             fs::create_directory(dir / "folder");
             return dir / "folder";
         },
         1, "is a folder", fs::file_type::directory,
         [](const TempDirectory&, const fs::path& name, const Tool&, const std::string&) {
             EXPECT_TRUE(fs::is_empty(name));
         }},
        {"a socket: refused",
         [](const TempDirectory& dir) {
             const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             const std::string path = (dir / "socket").string();
             path.copy(address.sun_path, sizeof address.sun_path - 1);
             ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
             ::close(s);
             return dir / "socket";
         },
         1, "is a socket", fs::file_type::socket},
        {"a block device: refused, never written",
         [](const TempDirectory& dir) {
             return deviceNode(dir, "disk", S_IFBLK, makedev(7, 200), nullptr);
         },
         1, "is a block device", fs::file_type::block},
    };
    for (const Tool& tool : writers) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(tool.name) + ", " + c.what);
            TempDirectory dir;
            prepare(dir);
            const fs::path name = c.make(dir);
            if (name.empty()) {
                std::printf("skipped (%s, %s): no device node may be made here\n", tool.name,
                            c.what);
                continue;
            }
            // A FIFO's reader that is there before the tool opens it and reads what it wrote,
            // all of which fits in the pipe.
            const int reader = typeOf(name) == fs::file_type::fifo
                                   ? ::open(name.c_str(), O_RDONLY | O_NONBLOCK)
                                   : -1;
            std::vector<std::string> arguments = tool.arguments;
            arguments.insert(arguments.end(), {"-o", name.string()});
            const ToolRun run = runTool(tool.program, arguments, dir.path);
            std::string output;
            char buffer[4096];
            for (ssize_t n; reader >= 0 && (n = ::read(reader, buffer, sizeof buffer)) > 0;)
                output.append(buffer, static_cast<std::size_t>(n));
            if (reader >= 0) ::close(reader);
            EXPECT_EQ(run.status, c.status) << run.err;
            EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
            EXPECT_EQ(typeOf(name), c.staysA);
            if (c.check) c.check(dir, name, tool, output);
            EXPECT_EQ(hiddenNames(dir.path), std::set<std::string>{}) << "no temporary file left";
        }
    }
}

// The output's file replaced through the platform's calls, each of which a test can make fail,
// with the temporary file unnamed (O_TMPFILE) and, where that open fails, named beside it.
TEST(OutputFile, AFailureAnywhereLeavesTheOldFileAndNoTemporaryOne) {
    struct Failing {
        const char* what;
        Operation operation;
        int error;
    };
    const Failing failures[] = {
        {"nothing fails", Operation::list, 0},
        {"the write", Operation::write, ENOSPC},
        {"the sync", Operation::sync, EIO},
        {"the rename", Operation::rename, EIO},
    };
    for (const bool named : {false, true}) {
        for (const Failing& f : failures) {
            SCOPED_TRACE(std::string(named ? "named" : "unnamed") + " temporary file, " + f.what);
            TempDirectory dir;
            dir.write("out", oldBytes);
            fs::permissions(dir / "out", fs::perms(0604));
            faults::FaultPlan plan;
            if (named) plan.failAt(Operation::open, 1, EOPNOTSUPP, "out");
            if (f.error != 0) plan.failAt(f.operation, 1, f.error, "out");
            OutputFile out((dir / "out").string());
            ASSERT_TRUE(out.open()) << std::strerror(out.error());
            EXPECT_EQ(hiddenNames(dir.path).size(), named ? 1u : 0u) << "the temporary file";
            const bool done = out.write("new bytes") && out.commit();
            EXPECT_EQ(done, f.error == 0);
            EXPECT_EQ(out.error(), f.error);
            EXPECT_EQ(dir.read("out"), f.error == 0 ? "new bytes" : oldBytes);
            EXPECT_EQ(permissionsOf(dir / "out"), 0604u);
            EXPECT_EQ(dir.names(), std::set<std::string>{"out"});
        }
    }
}

// A child process with the three ending signals at their default, as a user's shell starts a
// command (a test runner may have started the tests with SIGINT ignored).
pid_t startChild(const std::function<void()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        for (int s : {SIGTERM, SIGHUP, SIGINT, SIGXFSZ}) std::signal(s, SIG_DFL);
        body();
        ::_exit(0);
    }
    return child;
}

// What ended the child: its exit status, or 128 + the signal, as a shell gives it.
int endOf(pid_t child) {
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return -1;
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

// Pre: in a child process. Becomes `program`, run in `folder` with `input` as its standard input
// and its messages dropped.
[[noreturn]] void execTool(const std::string& program, const std::vector<std::string>& arguments,
                           const fs::path& folder, int input) {
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const int quiet = ::open("/dev/null", O_WRONLY);
    if (::dup2(input, STDIN_FILENO) < 0 || ::dup2(quiet, STDOUT_FILENO) < 0 ||
        ::dup2(quiet, STDERR_FILENO) < 0 || ::chdir(folder.c_str()) != 0) {
        ::_exit(126);
    }
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
}

// Whether `process` has a file of `folder` open (the output's temporary file, named or not).
bool hasFileOpenIn(pid_t process, const fs::path& folder) {
    const std::string prefix = fs::canonical(folder).string() + "/";
    std::error_code error;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(process) + "/fd", error))
        if (fs::read_symlink(fd.path(), error).string().starts_with(prefix)) return true;
    return false;
}

// kartolino-pdf ended by a signal while it reads its input and writes the PDF: nothing of the
// PDF stays, the old file is as it was, and the tool ends as the signal ends a program.
TEST(OutputFile, ASignalDuringTheWritingLeavesTheOldFileAndNoTemporaryOne) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        TempDirectory dir;
        dir.write("out.pdf", oldBytes);
        int input[2];
        ASSERT_EQ(::pipe(input), 0);
        const pid_t tool = startChild([&] {
            ::close(input[1]);
            execTool(pdfTool, {"-o", "out.pdf"}, dir.path, input[0]);
        });
        ::close(input[0]);
        // More input follows as long as the test holds the pipe open.
        for (int i = 0; i < 200; ++i) ASSERT_GT(::write(input[1], spool.data(), spool.size()), 0);
        for (int wait = 0; wait < 5000 && !hasFileOpenIn(tool, dir.path); ++wait) ::usleep(1000);
        EXPECT_TRUE(hasFileOpenIn(tool, dir.path)) << "the tool writes its PDF";
        ::kill(tool, signal);
        EXPECT_EQ(endOf(tool), 128 + signal);
        ::close(input[1]);
        EXPECT_EQ(dir.names(), std::set<std::string>{"out.pdf"});
        EXPECT_EQ(dir.read("out.pdf"), oldBytes);
    }
}

// Where the temporary file has a name (no O_TMPFILE), the signal handler removes it before the
// signal ends the process.
TEST(OutputFile, ASignalRemovesANamedTemporaryFile) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        TempDirectory dir;
        dir.write("out", oldBytes);
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = startChild([&] {
            faults::FaultPlan plan;
            plan.failAt(Operation::open, 1, EOPNOTSUPP, "out");
            OutputFile out((dir / "out").string());
            if (!out.open() || !out.write("half of the new bytes")) ::_exit(1);
            if (::write(ready[1], "r", 1) != 1) ::_exit(1);
            for (;;) ::pause();
        });
        char c = 0;
        ASSERT_EQ(::read(ready[0], &c, 1), 1);
        ::close(ready[0]);
        ::close(ready[1]);
        EXPECT_EQ(hiddenNames(dir.path).size(), 1u) << "the named temporary file";
        ::kill(child, signal);
        EXPECT_EQ(endOf(child), 128 + signal);
        EXPECT_EQ(dir.names(), std::set<std::string>{"out"});
        EXPECT_EQ(dir.read("out"), oldBytes);
    }
}

// Past the file size limit (ulimit -f) the write fails instead of the signal ending the tool,
// which then says why, removes its temporary file and leaves the old one.
TEST(OutputFile, TheFileSizeLimitFailsTheWriteAndLeavesTheOldFile) {
    for (const Tool& tool : writers) {
        SCOPED_TRACE(tool.name);
        TempDirectory dir;
        prepare(dir);
        dir.write("out", oldBytes);
        const int input = ::open("/dev/null", O_RDONLY);
        const pid_t child = startChild([&] {
            const rlimit limit{64, 64};  // less than the PDF and the CSV
            ::setrlimit(RLIMIT_FSIZE, &limit);
            std::vector<std::string> arguments = tool.arguments;
            arguments.insert(arguments.end(), {"-o", "out"});
            execTool(tool.program, arguments, dir.path, input);
        });
        ::close(input);
        EXPECT_EQ(endOf(child), 1);
        EXPECT_EQ(dir.read("out"), oldBytes);
        EXPECT_EQ(hiddenNames(dir.path), std::set<std::string>{});
    }
}

}  // namespace
}  // namespace kartolino::tools
