#include "platform/Files.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Cp437.h"
#include "platform/Failure.h"
#include "support/ChildProcess.h"
#include "support/FailureOf.h"
#include "support/TempDirectory.h"

namespace kartolino {
namespace {

using test::failureOf;
using test::ImmutableFile;
using test::inChildProcess;
using test::TempDirectory;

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
    EXPECT_EQ(dir.names(), std::set<std::string>{"NEU.ETT"});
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
    return inChildProcess([&] {
        Files files(dir.path);
        files.open(name, 295);
        return 0;
    });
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

// The name memory is locked only while it is read or written: a second copy in the same
// folder uses it in between, and still gets 70 for the address file that the first has open.
TEST(FilesOpen, AFileLockedWhileReadOrWrittenIsFreeForAnotherCopyInBetween) {
    TempDirectory dir;
    Files files(dir.path);
    RecordFile memory = files.open("DAT.INX", 8, Files::Locking::whileReadOrWritten);
    memory.put(1);
    memory.get(1);
    RecordFile kunden = files.open("KUNDEN.ETT", 295);
    const int memoryInOtherCopy = inChildProcess([&] {
        Files other(dir.path);
        RecordFile theirs = other.open("DAT.INX", 8, Files::Locking::whileReadOrWritten);
        theirs.get(1);
        theirs.put(1);
        return 0;
    });
    EXPECT_EQ(memoryInOtherCopy, 0);
    EXPECT_EQ(openedByAnotherCopy(dir, "KUNDEN.ETT"), failure::writeProtected);
    EXPECT_EQ(openedByAnotherCopy(dir, "ANDERE.ETT"), 0);
}

// Names are found without regard to case, as the system's own names are: an existing file whose
// name matches in any case is the file, the upper-case spelling first; a new file is created in
// upper case. Each file holds its own name, so the test sees which one was opened.
TEST(FilesOpen, FindsTheFileWhoseNameMatchesInAnyCase) {
    struct Case {
        const char* what;
        std::set<std::string> files;
        const char* name;
        std::string opened;
        bool created;
    };
    const Case cases[] = {
        {"lower case on disk", {"neu.ett"}, "NEU.ETT", "neu.ett", false},
        {"mixed case on disk", {"Neu.Ett"}, "neu.ett", "Neu.Ett", false},
        {"the upper-case spelling first",
         {"neu.ett", "NEU.ETT", "Neu.ett"},
         "neu.ett",
         "NEU.ETT",
         false},
        {"an umlaut matches only itself",
         {"m\x81ller.ett", "M\x9aLLER.ETT"},
         "m\x81ller.ett",
         "m\x81ller.ett",
         false},
        {"missing: created in upper case",
         {"neu.ettx", "neu", "xneu.ett"},
         "neu.ett",
         "NEU.ETT",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDirectory dir;
        for (const std::string& name : c.files) dir.write(name, name);
        Files files(dir.path);
        RecordFile file = files.open(c.name, 1);
        EXPECT_EQ(file.name(), c.opened);
        std::vector<char> bytes(32);
        bytes.resize(file.getBlock(1, bytes));
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.created ? "" : c.opened);
        std::set<std::string> after = c.files;
        after.insert(c.opened);
        EXPECT_EQ(dir.names(), after);
    }
}

// A name that exists but leads to nothing that can be opened (a symbolic link to a missing
// file, a link to itself) is a failure at once, never a loop between "missing" and "exists".
// The link stays, and nothing is created where it points.
TEST(FilesOpen, ALinkToNothingFailsAtOnce) {
    struct Case {
        const char* link;
        const char* target;
        const char* name;
    };
    const Case cases[] = {
        {"DAT.INX", "FEHLT.INX", "DAT.INX"},
        {"kunden.ett", "fehlt/KUNDEN.ETT", "KUNDEN.ETT"},
        {"RING.ETT", "RING.ETT", "ring.ett"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        TempDirectory dir;
        std::filesystem::create_symlink(c.target, dir / c.link);
        const int number = inChildProcess([&] {
            ::alarm(10);  // a loop ends here instead of holding the tests
            Files files(dir.path);
            files.open(c.name, 8);
            return 0;
        });
        EXPECT_EQ(number, failure::pathNotFound);
        EXPECT_TRUE(std::filesystem::is_symlink(dir / c.link));
        EXPECT_EQ(dir.names(), std::set<std::string>{c.link});
    }
}

// After "Datei nicht gefunden " the file that was opened goes if it is still empty and its name
// still leads to it; a file beside it in another spelling, or one that has taken its name
// meanwhile, stays.
TEST(FilesDeleteIfEmpty, DeletesExactlyTheEmptyFileThatWasOpened) {
    const std::string twoRecords(590, 'r');
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
        std::function<void(const TempDirectory&)> meanwhile;
        bool deleted;
        std::set<std::string> after;
    };
    const std::vector<Case> cases = {
        {"created by the open", {}, nullptr, true, {}},
        {"empty, in lower case", {{"neu.ett", ""}}, nullptr, true, {}},
        {"beside a lower-case file with records",
         {{"neu.ett", twoRecords}, {"NEU.ETT", ""}},
         nullptr,
         true,
         {"neu.ett"}},
        {"written meanwhile",
         {},
         [](const TempDirectory& d) { d.write("NEU.ETT", "x"); },
         false,
         {"NEU.ETT"}},
        {"its name taken by another file",
         {},
         [](const TempDirectory& d) {
             std::filesystem::rename(d / "NEU.ETT", d / "ALT.ETT");
             d.write("NEU.ETT", "");
         },
         false,
         {"ALT.ETT", "NEU.ETT"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDirectory dir;
        for (const auto& [name, bytes] : c.files) dir.write(name, bytes);
        Files files(dir.path);
        RecordFile file = files.open("neu.ett", 295);
        if (c.meanwhile) c.meanwhile(dir);
        EXPECT_EQ(files.closeAndDeleteIfEmpty(file), c.deleted);
        EXPECT_FALSE(file.isOpen());
        EXPECT_EQ(dir.names(), c.after);
        if (dir.exists("neu.ett")) {
            EXPECT_EQ(dir.read("neu.ett"), twoRecords);
        }
    }
}

TEST(FilesDelete, StarDotEttDeletesEveryAddressFileAndNothingElse) {
    TempDirectory dir;
    for (const char* name : {"A.ETT", "kunden.ett", "B.TXT", "C.ETT.BAK", "ETT", "DAT.INX"}) {
        dir.write(name, "x");
    }
    std::filesystem::create_directory(dir / "ORDNER.ETT");
    Files files(dir.path);
    files.deleteFiles("*.ett");
    EXPECT_EQ(dir.names(),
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
    EXPECT_EQ(dir.names(), (std::set<std::string>{"A.ETT", "B.TXT"}));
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

// Without wildcards a delete removes the one file that an open of the name finds.
TEST(FilesDelete, ANameWithoutWildcardsDeletesTheFileThatOpenFinds) {
    TempDirectory dir;
    dir.write("neu.ett", "klein");
    dir.write("NEU.ETT", "GROSS");
    Files files(dir.path);
    files.deleteFiles("neu.ett");
    EXPECT_EQ(dir.names(), std::set<std::string>{"neu.ett"});
    files.deleteFiles("NEU.ETT");
    EXPECT_EQ(dir.names(), std::set<std::string>{});
    EXPECT_EQ(failureOf([&] { files.deleteFiles("neu.ett"); }), failure::fileNotFound);
}

// The names as the directory lists them, in its own order, "." and ".." left out.
std::vector<std::string> listingOrder(const TempDirectory& dir) {
    std::vector<std::string> names;
    std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(dir.path.c_str()), ::closedir);
    while (const dirent* entry = ::readdir(listing.get())) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    return names;
}

// A wildcard delete goes on past a file that it may not delete, wherever that file stands in
// the directory's own order of names: the first, one in the middle or the last.
TEST(FilesDelete, AFileThatMayNotBeDeletedFailsAfterTheOthersAreGone) {
    for (std::size_t protectedAt : {0, 2, 4}) {
        SCOPED_TRACE(protectedAt);
        TempDirectory dir;
        for (const char* name : {"A.ETT", "B.ETT", "C.ETT", "D.ETT", "E.ETT"}) dir.write(name, "x");
        const std::string kept = listingOrder(dir).at(protectedAt);
        ImmutableFile guard(dir / kept);
        if (!guard.active()) GTEST_SKIP() << "cannot make a file immutable here";
        Files files(dir.path);
        EXPECT_EQ(failureOf([&] { files.deleteFiles("*.ETT"); }), failure::accessDenied);
        EXPECT_EQ(dir.names(), std::set<std::string>{kept});
    }
}

TEST(FilesRename, RenamesOneFile) {
    TempDirectory dir;
    dir.write("ALT.ETT", "inhalt");
    Files files(dir.path);
    files.renameFile("alt.ett", "neu.ett");
    EXPECT_EQ(dir.names(), std::set<std::string>{"NEU.ETT"});
    EXPECT_EQ(dir.read("NEU.ETT"), "inhalt");
}

TEST(FilesRename, FailuresLeaveBothFilesAsTheyWere) {
    TempDirectory dir;
    dir.write("ALT.ETT", "alt");
    dir.write("NEU.ETT", "neu");
    std::filesystem::create_directory(dir.path / "ORDNER.ETT");
    Files files(dir.path);
    struct Case {
        const char* from;
        const char* to;
        int number;
    };
    const Case cases[] = {
        {"FEHLT.ETT", "X.ETT", failure::fileNotFound},
        {"ORDNER.ETT", "X.ETT", failure::fileNotFound},  // a folder is no address file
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
        EXPECT_EQ(dir.names(), (std::set<std::string>{"ALT.ETT", "NEU.ETT", "ORDNER.ETT"}));
        EXPECT_EQ(dir.read("ALT.ETT"), "alt");
        EXPECT_EQ(dir.read("NEU.ETT"), "neu");
    }
}

TEST(FilesRename, FindsBothNamesInAnyCaseAndGivesTheNewNameInUpperCase) {
    TempDirectory dir;
    dir.write("alt.ett", "alt");
    dir.write("andere.ett", "andere");
    Files files(dir.path);
    EXPECT_EQ(failureOf([&] { files.renameFile("ALT.ETT", "Andere.Ett"); }), failure::fileExists);
    EXPECT_EQ(dir.names(), (std::set<std::string>{"alt.ett", "andere.ett"}));
    files.renameFile("ALT.ETT", "neu.ett");
    EXPECT_EQ(dir.names(), (std::set<std::string>{"NEU.ETT", "andere.ett"}));
    EXPECT_EQ(dir.read("NEU.ETT"), "alt");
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
