// The utilities with the real command interpreter and the helper commands "dir" and "Format",
// on a pseudo-terminal as in the program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "diskutil/DiskCommands.h"
#include "platform/PtyShell.h"
#include "support/ContextRig.h"
#include "support/Texts.h"

#ifndef KARTOLINO_HELPER_FOLDER
#error "the build names the folder of the helper commands"
#endif

namespace kartolino::test {
namespace {

// Sets an environment variable for one test (nullptr: unsets it) and puts it back afterwards.
class EnvironmentSetting {
  public:
    EnvironmentSetting(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        set(value);
    }
    ~EnvironmentSetting() { set(old_ ? old_->c_str() : nullptr); }
    EnvironmentSetting(const EnvironmentSetting&) = delete;
    EnvironmentSetting& operator=(const EnvironmentSetting&) = delete;

  private:
    void set(const char* value) {
        if (value) {
            ::setenv(name_.c_str(), value, 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }
    std::string name_;
    std::optional<std::string> old_;
};

// The command interpreter runs in the current directory: the test's own, for a while.
class InDirectory {
  public:
    explicit InDirectory(const std::filesystem::path& directory)
        : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(directory);
    }
    ~InDirectory() { std::filesystem::current_path(old_); }
    InDirectory(const InDirectory&) = delete;
    InDirectory& operator=(const InDirectory&) = delete;

  private:
    std::filesystem::path old_;
};

// Answers a running command as a user does: each key once its prompt stands in the cursor's
// row. Keys for the program itself come from the script as usual. A command that never shows
// the awaited prompt gets Ctrl+C after a while, so that a fault cannot hang the test.
class CommandKeyboard : public HeadlessTerminal {
  public:
    struct Answer {
        std::string prompt;  // UTF-8
        KeyEvent key;
    };
    std::deque<Answer> answers;
    bool gaveUp = false;

    void answer(std::string prompt, KeyEvent key) { answers.push_back({std::move(prompt), key}); }
    void answer(std::string prompt, char c) {
        answer(std::move(prompt),
               KeyEvent{KeyEvent::Kind::character, static_cast<std::uint8_t>(c)});
    }

    void present(const Screen& screen) override {
        shown_ = &screen;
        HeadlessTerminal::present(screen);
    }

    std::optional<KeyEvent> nextKey(std::optional<Millis> deadline, int alsoWakeOn) override {
        if (alsoWakeOn < 0) return HeadlessTerminal::nextKey(deadline, alsoWakeOn);
        using Clock = std::chrono::steady_clock;
        if (!waitingSince_) waitingSince_ = Clock::now();
        // A user answers a prompt a moment after it shows, not while the command is still on
        // its way to reading the key.
        if (!answers.empty() && promptShows(answers.front().prompt)) {
            if (!promptSince_) promptSince_ = Clock::now();
        } else {
            promptSince_.reset();
        }
        if (promptSince_ && Clock::now() - *promptSince_ >= std::chrono::milliseconds(100)) {
            promptSince_.reset();
            KeyEvent key = answers.front().key;
            answers.pop_front();
            waitingSince_.reset();
            return key;
        }
        if (Clock::now() - *waitingSince_ > std::chrono::seconds(20)) {
            gaveUp = true;
            waitingSince_.reset();
            return KeyEvent{KeyEvent::Kind::breakKey, 0};
        }
        pollfd fd{alsoWakeOn, POLLIN, 0};
        ::poll(&fd, 1, 20);
        return std::nullopt;
    }

  private:
    bool promptShows(const std::string& prompt) const {
        if (!shown_) return false;
        return shown_->rowText(shown_->cursor().row).find(prompt) != std::string::npos;
    }

    const Screen* shown_ = nullptr;
    std::optional<std::chrono::steady_clock::time_point> waitingSince_;
    std::optional<std::chrono::steady_clock::time_point> promptSince_;
};

struct HelperRig : BasicContextRig<CommandKeyboard> {
    EnvironmentSetting noComspec{"COMSPEC", nullptr};
    EnvironmentSetting defaultDrive{"KARTOLINO_DRIVE_A", nullptr};
    EnvironmentSetting path{"PATH", (std::string(KARTOLINO_HELPER_FOLDER) + ":" +
                                     (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"))
                                        .c_str()};
    InDirectory inDirectory{directory.path};
    PtyShell ptyShell;
    Context withPty{console, files, printer, ptyShell};

    // The first row that starts with `start`, or 0.
    int rowStartingWith(const std::string& start) const {
        for (int r = 1; r <= screenRows; ++r) {
            if (row(r).starts_with(start)) return r;
        }
        return 0;
    }
    bool shows(const std::string& text) const {
        for (int r = 1; r <= screenRows; ++r) {
            if (row(r).find(text) != std::string::npos) return true;
        }
        return false;
    }
};

// A fixed modification time, and how the listing shows it.
void setModified(const std::filesystem::path& file, int year, int month, int day, int hour,
                 int minute) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_isdst = -1;
    const timespec times[2] = {{std::mktime(&local), 0}, {std::mktime(&local), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

std::string rightAligned(const std::string& text, int width) {
    return blanks(width - static_cast<int>(text.size())) + text;
}

TEST(DirectoryCommand, ListsTheAddressFilesInGermanOnTheScreen) {
    HelperRig rig;
    rig.writeFile("KUNDEN.ETT", std::string(295, 'k'));
    rig.writeFile("PRIVAT.ETT", std::string(1180, 'p'));
    rig.writeFile("NOTIZ.TXT", "x");
    std::filesystem::create_directory(rig.pathOf("ARCHIV.ETT"));
    setModified(rig.pathOf("KUNDEN.ETT"), 2026, 12, 23, 9, 5);
    setModified(rig.pathOf("PRIVAT.ETT"), 1989, 3, 1, 17, 30);

    EXPECT_FALSE(rig.run([&] { showDirectory(rig.withPty); })) << "it waits for a key";
    EXPECT_FALSE(rig.terminal.gaveUp);
    int kunden = rig.rowStartingWith("KUNDEN ");
    ASSERT_NE(kunden, 0);
    EXPECT_EQ(rig.row(kunden).substr(0, 46),
              "KUNDEN   ETT " + rightAligned("295", 14) + "  23.12.2026  09:05");
    EXPECT_EQ(rig.row(kunden + 1).substr(0, 46),
              "PRIVAT   ETT " + rightAligned("1.180", 14) + "  01.03.1989  17:30");
    EXPECT_EQ(rig.row(kunden + 2).substr(0, 42),
              rightAligned("2", 9) + " Datei(en) " + rightAligned("1.475", 16) + " Bytes");
    EXPECT_TRUE(rig.row(kunden + 3).find(" Bytes frei") != std::string::npos);
    EXPECT_FALSE(rig.shows("NOTIZ"));
    EXPECT_FALSE(rig.shows("ARCHIV"));

    rig.terminal.type("x");
    EXPECT_TRUE(rig.run([&] { showDirectory(rig.withPty); }));
    EXPECT_EQ(rig.row(kunden), blanks(80)) << "the screen is cleared after the key";
}

// A name on disk in UTF-8 shows with its umlaut, one in code page 437 bytes (from an older
// program or an old disk) with the character of its byte, both in the name's column.
TEST(DirectoryCommand, ShowsNamesInUtf8AndOldNamesInCodePageBytesReadably) {
    HelperRig rig;
    rig.writeFile("MüLLER.ETT", std::string(295, 'm'));
    rig.writeFile("\x99L.ETT", std::string(590, 'o'));  // "ÖL"
    setModified(rig.pathOf("MüLLER.ETT"), 2024, 2, 1, 10, 0);
    setModified(rig.pathOf("\x99L.ETT"), 2024, 2, 1, 10, 0);
    EXPECT_FALSE(rig.run([&] { showDirectory(rig.withPty); }));
    const int first = rig.rowStartingWith("MüLLER ");
    ASSERT_NE(first, 0);
    EXPECT_EQ(rig.row(first).substr(0, 47),
              "MüLLER   ETT " + rightAligned("295", 14) + "  01.02.2024  10:00");
    EXPECT_EQ(rig.row(first + 1).substr(0, 47),
              "ÖL       ETT " + rightAligned("590", 14) + "  01.02.2024  10:00");
}

TEST(DirectoryCommand, SaysSoWhenThereIsNoAddressFile) {
    HelperRig rig;
    rig.writeFile("NOTIZ.TXT", "x");
    EXPECT_FALSE(rig.run([&] { showDirectory(rig.withPty); }));
    EXPECT_TRUE(rig.shows("Datei nicht gefunden"));
}

// The fields of `minfo` that tell the diskette's format, e.g. "sectors per track: 9".
std::string diskInformation(const std::string& image) {
    std::string out;
    std::string command = "minfo -i '" + image + "' :: 2>&1";
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
        ::pclose(pipe);
    }
    return out;
}

bool checksClean(const std::string& image) {
    return std::system(("fsck.fat -n '" + image + "' >/dev/null 2>&1").c_str()) == 0;
}

// The choice on the program's screen, J, then Enter and N for the command on its own screen:
// drive A (by default A.IMG in the current directory) gets a valid FAT12 file system.
TEST(FormatCommand, FormatsTheImageAtTheChosenSize) {
    struct Case {
        const char* choice;
        std::uintmax_t bytes;
        const char* geometry;
        const char* capacity;
    };
    const Case cases[] = {
        {"b", 368640, "sectors per track: 9\nheads: 2\ncylinders: 40", "368.640 Bytes"},
        {"c", 1228800, "sectors per track: 15\nheads: 2\ncylinders: 80", "1.228.800 Bytes"},
        {"a", 1228800, "sectors per track: 15\nheads: 2\ncylinders: 80", "1.228.800 Bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        HelperRig rig;
        rig.terminal.type(c.choice).type("j");
        rig.terminal.answer("EINGABETASTE", '\r');
        rig.terminal.answer("(J/N)?", 'n');
        EXPECT_TRUE(rig.run([&] { formatDiskette(rig.withPty); }));
        EXPECT_FALSE(rig.terminal.gaveUp);
        EXPECT_TRUE(rig.terminal.answers.empty());
        EXPECT_TRUE(rig.shows("Formatieren beendet."));
        EXPECT_TRUE(rig.shows(std::string(c.capacity) + " Speicherplatz auf der Diskette"));

        const std::string image = rig.pathOf("A.IMG").string();
        ASSERT_TRUE(rig.exists("A.IMG"));
        EXPECT_EQ(std::filesystem::file_size(image), c.bytes);
        EXPECT_TRUE(checksClean(image));
        EXPECT_NE(diskInformation(image).find(c.geometry), std::string::npos)
            << diskInformation(image);
    }
}

// Esc at the first question, Ctrl+C at the last, an arrow key that is no answer: the command
// ends (or goes on) as asked and the terminal's modes are those it found.
TEST(FormatCommand, KeysAnswerItAndTheTerminalComesBackAsItWas) {
    const KeyEvent esc{KeyEvent::Kind::character, 27}, enter{KeyEvent::Kind::character, 13},
        up{KeyEvent::Kind::extended, scan::up}, ctrlC{KeyEvent::Kind::breakKey, 0},
        j{KeyEvent::Kind::character, 'j'}, n{KeyEvent::Kind::character, 'N'};
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, KeyEvent>> answers;
        const char* status;
        int formatted;
    };
    const Case cases[] = {
        {"Esc", {{"EINGABETASTE", esc}}, "2", 0},
        {"Ctrl+C", {{"EINGABETASTE", enter}, {"(J/N)?", ctrlC}}, "130", 1},
        {"arrow", {{"EINGABETASTE", up}, {"EINGABETASTE", enter}, {"(J/N)?", n}}, "0", 1},
        {"J",
         {{"EINGABETASTE", enter}, {"(J/N)?", j}, {"EINGABETASTE", enter}, {"(J/N)?", n}},
         "0",
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HelperRig rig;
        for (const auto& [prompt, key] : c.answers) rig.terminal.answer(prompt, key);
        // bash goes on after a command that Ctrl+C has made end by itself.
        rig.ptyShell.runShellCommand(
            rig.console, "bash -c 'stty -g >before; Format a:; echo $? >status; stty -g >after'");
        EXPECT_FALSE(rig.terminal.gaveUp);
        EXPECT_TRUE(rig.terminal.answers.empty());
        EXPECT_EQ(rig.readFile("status"), std::string(c.status) + "\n");
        EXPECT_FALSE(rig.readFile("before").empty());
        EXPECT_EQ(rig.readFile("after"), rig.readFile("before"));
        EXPECT_EQ(rig.exists("A.IMG"), c.formatted > 0);
        int done = 0;
        for (int r = 1; r <= screenRows; ++r)
            done += rig.row(r).starts_with("Formatieren beendet.");
        EXPECT_EQ(done, c.formatted);
    }
}

}  // namespace
}  // namespace kartolino::test
