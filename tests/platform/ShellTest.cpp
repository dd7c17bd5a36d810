#include "platform/PtyShell.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/Failure.h"
#include "platform/KeyDecoder.h"
#include "support/FailureOf.h"
#include "support/HeadlessRig.h"
#include "support/TempDirectory.h"
#include "support/Texts.h"

namespace kartolino {
namespace {

using test::blanks;

using test::failureOf;
using test::HeadlessRig;
using test::TempDirectory;

// Sets COMSPEC for one test (nullptr: unset) and puts the old value back afterwards.
class Comspec {
  public:
    explicit Comspec(const char* value) {
        if (const char* old = std::getenv("COMSPEC")) old_ = old;
        if (value) {
            ::setenv("COMSPEC", value, 1);
        } else {
            ::unsetenv("COMSPEC");
        }
    }
    ~Comspec() {
        if (old_) {
            ::setenv("COMSPEC", old_->c_str(), 1);
        } else {
            ::unsetenv("COMSPEC");
        }
    }

  private:
    std::optional<std::string> old_;
};

TEST(PtyShell, OutputAppearsAtTheCursorAndTheCursorGoesOnFromThere) {
    Comspec unset(nullptr);
    HeadlessRig rig;
    rig.console.locate(3, 5);
    PtyShell shell;
    shell.runShellCommand(rig.console, "printf 'a\\tb\\n'; printf 'c'");
    EXPECT_EQ(rig.row(3), blanks(4) + "a   b" + blanks(71));
    EXPECT_EQ(rig.row(4), "c" + blanks(79));
    EXPECT_EQ(rig.console.screen().cursor().row, 4);
    EXPECT_EQ(rig.console.screen().cursor().column, 2);
    rig.console.print("d");
    EXPECT_EQ(rig.text(4, 1, 2), "cd");
}

TEST(PtyShell, EscapeSequencesAreDroppedAndUtf8BecomesTheCodePage) {
    Comspec unset(nullptr);
    HeadlessRig rig;
    PtyShell shell;
    // bold on and off, a window title, then ü, ═ and a character the code page lacks (€)
    shell.runShellCommand(rig.console,
                          "printf '\\033[1mfett\\033[0m \\033]0;Titel\\007\\303\\274"
                          "\\342\\225\\220\\342\\202\\254\\n'");
    EXPECT_EQ(rig.row(1), "fett ü═?" + blanks(72));
}

TEST(PtyShell, ACommandLineOfMoreThan124CharactersIsRefused) {
    Comspec unset(nullptr);
    HeadlessRig rig;
    PtyShell shell;
    std::string longest = "echo " + std::string(119, 'x');
    shell.runShellCommand(rig.console, longest);
    EXPECT_EQ(rig.row(1), std::string(80, 'x'));
    EXPECT_EQ(rig.row(2), std::string(39, 'x') + blanks(41));
    EXPECT_EQ(failureOf([&] { shell.runShellCommand(rig.console, longest + "x"); }),
              failure::badArgument);
}

TEST(PtyShell, ComspecGetsSlashCAndTheCommandLine) {
    TempDirectory dir;
    std::filesystem::path script = dir / "interpreter";
    dir.write("interpreter",
              "#!/bin/sh\n"
              "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$(dirname \"$0\")/args\"\n"
              "echo fertig\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    Comspec comspec(script.c_str());
    HeadlessRig rig;
    PtyShell shell;
    shell.runShellCommand(rig.console, "dir *.ETT");
    EXPECT_EQ(dir.read("args"), "[/C]\n[dir *.ETT]\n");
    EXPECT_EQ(rig.text(1, 1, 6), "fertig");
}

TEST(PtyShell, AnInterpreterThatCannotStartIsRefused) {
    TempDirectory dir;
    dir.write("not-executable", "#!/bin/sh\n");
    for (std::filesystem::path interpreter : {dir / "missing", dir / "not-executable"}) {
        SCOPED_TRACE(interpreter);
        Comspec comspec(interpreter.c_str());
        HeadlessRig rig;
        PtyShell shell;
        EXPECT_EQ(failureOf([&] { shell.runShellCommand(rig.console, "dir"); }),
                  failure::badArgument);
        EXPECT_EQ(rig.row(1), blanks(80));
    }
}

TEST(PtyShell, TheHelperFolderComesFirstOnPathAndWildcardsReachTheCommand) {
    Comspec unset(nullptr);
    HeadlessRig rig;
    PtyShell shell("/opt/kartolino-helpers");
    shell.runShellCommand(rig.console,
                          "printf '%s' \"${PATH%%:*}\"; printf ' %s' \"$TERM\" /*.ETT");
    const std::string expected = "/opt/kartolino-helpers dumb /*.ETT";
    EXPECT_EQ(rig.text(1, 1, static_cast<int>(expected.size())), expected);
}

TEST(PtyShell, FindsItsHelpersBesideTheProgramOrInstalledBesideItsBinFolder) {
    TempDirectory dir;
    const std::filesystem::path root = dir.path;
    std::filesystem::create_directories(root / "build" / "helpers");
    std::filesystem::create_directories(root / "usr" / "bin");
    std::filesystem::create_directories(root / "usr" / "libexec" / "kartolino");
    std::filesystem::create_directories(root / "bare");
    EXPECT_EQ(helperFolderFor((root / "build" / "kartolino").string()),
              (root / "build" / "helpers").string());
    EXPECT_EQ(helperFolderFor((root / "usr" / "bin" / "kartolino").string()),
              (root / "usr" / "libexec" / "kartolino").string());
    EXPECT_EQ(helperFolderFor((root / "bare" / "kartolino").string()), "");
}

TEST(PtyShell, KeysReachTheCommandAsATerminalSendsThem) {
    struct Case {
        KeyEvent key;
        std::string bytes;
    };
    const Case cases[] = {
        {{KeyEvent::Kind::character, 'a'}, "a"},
        {{KeyEvent::Kind::character, 13}, "\r"},
        {{KeyEvent::Kind::character, 8}, "\x7f"},
        {{KeyEvent::Kind::character, 27}, "\x1b"},
        {{KeyEvent::Kind::character, 0x81}, "ü"},
        {{KeyEvent::Kind::character, 0xE1}, "ß"},
        {{KeyEvent::Kind::breakKey, 0}, "\x03"},
        {{KeyEvent::Kind::unmappable, 0}, ""},
        {{KeyEvent::Kind::extended, scan::up}, "\x1b[A"},
        {{KeyEvent::Kind::extended, scan::left}, "\x1b[D"},
        {{KeyEvent::Kind::extended, scan::pageDown}, "\x1b[6~"},
        {{KeyEvent::Kind::extended, scan::f1}, "\x1bOP"},
        {{KeyEvent::Kind::extended, scan::f10}, "\x1b[21~"},
        {{KeyEvent::Kind::extended, scan::altQ}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.key.code));
        EXPECT_EQ(bytesForKey(c.key), c.bytes);
    }
}

}  // namespace
}  // namespace kartolino
