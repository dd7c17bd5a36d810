#include "platform/Files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "platform/Cp437.h"
#include "platform/Failure.h"
#include "support/FailureOf.h"
#include "support/TempDirectory.h"

namespace kartolino {
namespace {

using test::failureOf;
using test::ImmutableFile;
using test::TempDirectory;

std::set<std::string> namesIn(const TempDirectory& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

TEST(FileNames, AreUpperCasedOrRefused) {
    struct Case {
        std::string name;
        std::string resolved;  // "" when refused with 64
    };
    const Case cases[] = {
        {"kunden.ett", "KUNDEN.ETT"},
        {std::string("m\x81ller.ett"), std::string("M\x81LLER.ETT")},  // ü stays as it is
        {"12345678.ETT", "12345678.ETT"},
        {"*.ett", "*.ETT"},  // wildcards are for the patterns of a delete
        {"DAT.INX", "DAT.INX"},
        {"123456789.ETT", ""},
        {"A.B.ETT", ""},
        {"", ""},
        {std::string("A\x01.ETT"), ""},
        {std::string("A\x7f.ETT"), ""},
        {"A\".ETT", ""},
        {"A+.ETT", ""},
        {"A,.ETT", ""},
        {"A:.ETT", ""},
        {"A;.ETT", ""},
        {"A<.ETT", ""},
        {"A=.ETT", ""},
        {"A>.ETT", ""},
        {"A[.ETT", ""},
        {"A].ETT", ""},
        {"A|.ETT", ""},
        {"../X.ETT", ""},
        {"SUB/X.ETT", ""},
        {"SUB\\X", ""},
    };
    TempDirectory dir;
    Files files(dir.path);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.resolved.empty()) {
            EXPECT_EQ(failureOf([&] { files.resolveName(c.name); }), failure::badFileName);
        } else {
            EXPECT_EQ(files.resolveName(c.name), c.resolved);
        }
    }
}

TEST(FilesOpen, CreatesAMissingFileInItsDirectory) {
    TempDirectory dir;
    Files files(dir.path);
    RecordFile file = files.open("neu.ett", 295);
    EXPECT_TRUE(file.isOpen());
    EXPECT_EQ(namesIn(dir), std::set<std::string>{"NEU.ETT"});
    EXPECT_EQ(std::filesystem::file_size(dir / "NEU.ETT"), 0u);
}

TEST(FilesOpen, RefusesWildcardsDirectoriesAndAMissingDirectory) {
    TempDirectory dir;
    std::filesystem::create_directory(dir / "ORDNER.ETT");
    Files files(dir.path);
    EXPECT_EQ(failureOf([&] { files.open("*.ETT", 295); }), failure::badFileName);
    EXPECT_EQ(failureOf([&] { files.open("A?.ETT", 295); }), failure::badFileName);
    EXPECT_EQ(failureOf([&] { files.open("ORDNER.ETT", 295); }), failure::pathNotFound);
    EXPECT_EQ(failureOf([&] { Files missing(dir / "FEHLT"); }), failure::pathNotFound);
}

TEST(FilesOpen, WriteProtectedFileFails) {
    TempDirectory dir;
    dir.write("ALT.ETT", "x");
    ImmutableFile guard(dir / "ALT.ETT");
    if (!guard.active()) GTEST_SKIP() << "cannot make a file immutable here";
    Files files(dir.path);
    EXPECT_EQ(failureOf([&] { files.open("ALT.ETT", 295); }), failure::writeProtected);
}

// Opens the file in a child process, as a second running copy of the program would, and
// returns the failure number it met (0: it got the file).
int openedByAnotherCopy(const TempDirectory& dir, const char* name) {
    pid_t child = ::fork();
    if (child == 0) {
        int code = 0;
        try {
            Files files(dir.path);
            code = failureOf([&] { files.open(name, 295); });
        } catch (...) {
            code = 100;
        }
        ::_exit(code);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST(FilesOpen, AnOpenFileIsInUseForAnotherCopyButNotForThisOne) {
    TempDirectory dir;
    Files files(dir.path);
    RecordFile file = files.open("KUNDEN.ETT", 295);
    EXPECT_EQ(openedByAnotherCopy(dir, "KUNDEN.ETT"), failure::writeProtected);
    EXPECT_EQ(openedByAnotherCopy(dir, "ANDERE.ETT"), 0);
    {
        RecordFile again = files.open("kunden.ett", 295);  // the program itself may
        EXPECT_TRUE(again.isOpen());
    }
    file.close();
    EXPECT_EQ(openedByAnotherCopy(dir, "KUNDEN.ETT"), 0);
}

TEST(FilesDelete, StarDotEttDeletesEveryAddressFileAndNothingElse) {
    TempDirectory dir;
    for (const char* name : {"A.ETT", "kunden.ett", "B.TXT", "C.ETT.BAK", "ETT", "DAT.INX"}) {
        dir.write(name, "x");
    }
    std::filesystem::create_directory(dir / "ORDNER.ETT");
    Files files(dir.path);
    files.deleteFiles("*.ett");
    EXPECT_EQ(namesIn(dir),
              (std::set<std::string>{"B.TXT", "C.ETT.BAK", "ETT", "DAT.INX", "ORDNER.ETT"}));
}

TEST(FilesDelete, NoMatchFailsAndDeletesNothing) {
    TempDirectory dir;
    dir.write("A.ETT", "x");
    dir.write("B.TXT", "x");
    Files files(dir.path);
    EXPECT_EQ(failureOf([&] { files.deleteFiles("*.XYZ"); }), failure::fileNotFound);
    EXPECT_EQ(failureOf([&] { files.deleteFiles("FEHLT.ETT"); }), failure::fileNotFound);
    EXPECT_EQ(failureOf([&] { files.deleteFiles("A:.ETT"); }), failure::badFileName);
    EXPECT_EQ(namesIn(dir), (std::set<std::string>{"A.ETT", "B.TXT"}));
}

TEST(FilesDelete, WildcardsMatchNameAndExtensionSeparately) {
    struct Case {
        const char* pattern;
        const char* file;
        bool matches;
    };
    const Case cases[] = {
        {"AB??.ETT", "AB.ETT", true},  // "?" at the end of a part also matches nothing
        {"AB??.ETT", "ABC.ETT", true},
        {"AB??.ETT", "ABCD.ETT", true},
        {"AB??.ETT", "ABCDE.ETT", false},
        {"A?C.ETT", "ABC.ETT", true},
        {"A?C.ETT", "AC.ETT", false},  // inside the part it stands for one character
        {"A*Z.ETT", "ABC.ETT", true},  // "*" takes the rest of its part
        {"*.ET?", "X.ET", true},
        {"*.ET?", "X.ETTE", false},
        {"X.*", "X", true},
        {"*", "OHNE", true},
        {"*", "MIT.ETT", false},  // no dot in the pattern: no extension
        {"*.*", "OHNE", true},
        {"KUNDEN.ETT", "Kunden.Ett", true},
        {"KUNDEN.ETT", "KUNDEN.ETTX", false},
        {"KUNDE.ETT", "KUNDEN.ETT", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " / " + c.file);
        TempDirectory dir;
        dir.write(c.file, "x");
        Files files(dir.path);
        int number = failureOf([&] { files.deleteFiles(c.pattern); });
        EXPECT_EQ(number, c.matches ? 0 : failure::fileNotFound);
        EXPECT_EQ(dir.exists(c.file), !c.matches);
    }
}

TEST(FilesDelete, AFileThatMayNotBeDeletedFailsAfterTheOthersAreGone) {
    TempDirectory dir;
    dir.write("A.ETT", "x");
    dir.write("B.ETT", "x");
    dir.write("C.ETT", "x");
    ImmutableFile guard(dir / "B.ETT");
    if (!guard.active()) GTEST_SKIP() << "cannot make a file immutable here";
    Files files(dir.path);
    EXPECT_EQ(failureOf([&] { files.deleteFiles("*.ETT"); }), failure::accessDenied);
    EXPECT_EQ(namesIn(dir), std::set<std::string>{"B.ETT"});
}

TEST(FilesRename, RenamesOneFile) {
    TempDirectory dir;
    dir.write("ALT.ETT", "inhalt");
    Files files(dir.path);
    files.renameFile("alt.ett", "neu.ett");
    EXPECT_EQ(namesIn(dir), std::set<std::string>{"NEU.ETT"});
    EXPECT_EQ(dir.read("NEU.ETT"), "inhalt");
}

TEST(FilesRename, FailuresLeaveBothFilesAsTheyWere) {
    TempDirectory dir;
    dir.write("ALT.ETT", "alt");
    dir.write("NEU.ETT", "neu");
    Files files(dir.path);
    struct Case {
        const char* from;
        const char* to;
        int number;
    };
    const Case cases[] = {
        {"FEHLT.ETT", "X.ETT", failure::fileNotFound},
        {"FEHLT.ETT", "NEU.ETT", failure::fileNotFound},
        {"ALT.ETT", "NEU.ETT", failure::fileExists},  // never replaced
        {"ALT.ETT", "alt.ett", failure::fileExists},
        {"*.ETT", "X.ETT", failure::badFileName},
        {"ALT.ETT", "X?.ETT", failure::badFileName},
        {"ALT.ETT", "../X.ETT", failure::badFileName},
        {"ALT.ETT", "ZUVIELEZEICHEN.ETT", failure::badFileName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        EXPECT_EQ(failureOf([&] { files.renameFile(c.from, c.to); }), c.number);
        EXPECT_EQ(namesIn(dir), (std::set<std::string>{"ALT.ETT", "NEU.ETT"}));
        EXPECT_EQ(dir.read("ALT.ETT"), "alt");
        EXPECT_EQ(dir.read("NEU.ETT"), "neu");
    }
}

TEST(FailureForErrno, MapsTheFileSystemsErrors) {
    const std::pair<int, int> cases[] = {
        {ENOENT, failure::fileNotFound},      {EEXIST, failure::fileExists},
        {EXDEV, failure::renameAcrossDrives}, {ENOTDIR, failure::pathNotFound},
        {ENOSPC, failure::diskFull},          {EDQUOT, failure::diskFull},
        {EFBIG, failure::diskFull},           {EROFS, failure::writeProtected},
        {EACCES, failure::writeProtected},    {EWOULDBLOCK, failure::writeProtected},
        {EBUSY, failure::writeProtected},     {EIO, failure::deviceIoError},
        {ENOMEM, failure::outOfMemory},       {ENXIO, failure::noPrinterPort},
        {ENODEV, failure::noPrinterPort},     {ENAMETOOLONG, failure::badFileName},
    };
    for (auto [error, number] : cases) {
        SCOPED_TRACE(error);
        EXPECT_EQ(failureForErrno(error), number);
        EXPECT_EQ(failureForErrno(error, 75), number);
    }
    EXPECT_EQ(failureForErrno(EINVAL), failure::deviceIoError);
    EXPECT_EQ(failureForErrno(EINVAL, failure::accessDenied), failure::accessDenied);
}

}  // namespace
}  // namespace kartolino
