#include "platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Cp437.h"
#include "platform/Failure.h"
#include "platform/FaultSeam.h"
#include "support/ChildProcess.h"
#include "support/FailureOf.h"
#include "support/TempDirectory.h"

namespace kartolino {
namespace {

using faults::Operation;
using test::failureOf;
using test::HeldByAnotherCopy;
using test::ImmutableFile;
using test::inChildProcess;
using test::TempDirectory;

// A name as the program forms it, from its UTF-8 spelling in the source.
std::string cp(std::string_view utf8) {
    return cp437::fromUtf8(utf8);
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

// On disk a name is spelt in UTF-8; an entry is read as UTF-8 where it is UTF-8 of characters
// that the code page has, else as code page bytes; case does not count for a to z and the code
// page's letter pairs.
TEST(FileNames, AreSpeltInUtf8AndMatchWithoutRegardToCase) {
    EXPECT_EQ(diskSpelling(cp("MüLLER.ETT")), "MüLLER.ETT");
    EXPECT_EQ(diskSpelling(cp("STRAßE.ETT")), "STRAßE.ETT");
    EXPECT_EQ(programSpelling("MüLLER.ETT"), cp("MüLLER.ETT"));
    EXPECT_EQ(programSpelling("M\x81LLER.ETT"), cp("MüLLER.ETT"));  // an old name's bytes
    EXPECT_EQ(programSpelling("\xE2\x82\xAC.ETT"),
              "\xE2\x82\xAC.ETT");                       // "€": not in the code page
    EXPECT_EQ(programSpelling("\xC3.ETT"), "\xC3.ETT");  // no UTF-8

    struct Case {
        std::string pattern;  // code page 437
        std::string entry;    // as it stands on disk
        bool matches;
    };
    const Case cases[] = {
        {cp("MüLLER.ETT"), "MÜLLER.ETT", true},
        {cp("MÜLLER.ETT"), "müller.ett", true},
        {cp("MüLLER.ETT"), "M\x9aLLER.ETT", true},  // Ü in code page bytes
        {cp("M?LLER.ETT"), "Müller.Ett", true},
        {cp("MÄ*.ETT"), "mär.ett", true},
        {cp("ÉÇÅÆÑÖ.ETT"), "éçåæñö.ett", true},
        {cp("MULLER.ETT"), "MüLLER.ETT", false},
        {cp("STRAßE.ETT"), "STRASSE.ETT", false},
        {cp("KUNDEN.ETT"), "KUNDEN.ETT.BAK", false},
        {cp("*.*"), "Ä.B.ETT", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(cp437::toUtf8(c.pattern) + " / " + c.entry);
        EXPECT_EQ(nameMatches(c.pattern, c.entry), c.matches);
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

// Names are found without regard to case, umlauts included, as the system's own names are: an
// existing file whose name matches in any case is the file, its exact spelling first; a new file
// is created in upper case, spelt in UTF-8. Each file holds its own name, so the test sees which
// one was opened.
TEST(FilesOpen, FindsTheFileWhoseNameMatchesInAnyCase) {
    struct Case {
        const char* what;
        std::set<std::string> files;
        std::string name;  // code page 437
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
        {"an umlaut in any case", {"MÜLLER.ETT"}, cp("müller.ett"), "MÜLLER.ETT", false},
        {"an old name in code page bytes",
         {"M\x81LLER.ETT"},
         cp("MÜLLER.ETT"),
         "M\x81LLER.ETT",
         false},
        {"the exact spelling first",
         {"M\x81LLER.ETT", "MÜLLER.ETT", "MüLLER.ETT", "Müller.ett"},
         cp("müller.ett"),
         "MüLLER.ETT",
         false},
        {"else the first in byte order",
         {"Müller.ett", "M\x81LLER.ETT", "müller.ett"},
         cp("müller.ett"),
         "M\x81LLER.ETT",
         false},
        {"a character that the code page lacks: the entry's bytes",
         {"\xE2\x82\xAC.ett"},
         "\xE2\x82\xAC.ETT",
         "\xE2\x82\xAC.ett",
         false},
        {"missing: created in upper case",
         {"neu.ettx", "neu", "xneu.ett"},
         "neu.ett",
         "NEU.ETT",
         true},
        {"missing: created in UTF-8",
         {"M\x81LLER.ETTX", "STRASSE.ETT"},
         cp("straße.ett"),
         "STRAßE.ETT",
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

// Where several spellings match and none is exact, open, delete and rename all take the first in
// byte order: the same file for all three.
TEST(FileNames, OpenDeleteAndRenameTakeTheSameOfSeveralSpellings) {
    struct Case {
        std::set<std::string> files;
        std::string name;  // code page 437
        std::string taken;
    };
    const Case cases[] = {
        {{"neu.ett", "Neu.ett"}, "neu.ett", "Neu.ett"},
        {{"müller.ett", "Müller.ett", "mÜller.ett"}, cp("müller.ett"), "Müller.ett"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.taken);
        std::set<std::string> others = c.files;
        others.erase(c.taken);
        {
            TempDirectory dir;
            for (const std::string& name : c.files) dir.write(name, name);
            Files files(dir.path);
            EXPECT_EQ(files.open(c.name, 1).name(), c.taken);
            files.deleteFiles(c.name);
            EXPECT_EQ(dir.names(), others);
        }
        TempDirectory dir;
        for (const std::string& name : c.files) dir.write(name, name);
        Files files(dir.path);
        files.renameFile(c.name, "ALT.ETT");
        std::set<std::string> after = others;
        after.insert("ALT.ETT");
        EXPECT_EQ(dir.names(), after);
        EXPECT_EQ(dir.read("ALT.ETT"), c.taken);
    }
}

// Another copy of the program holds KUNDEN.ETT open, for writing or only for reading. Neither a
// delete (by its name or a wildcard) nor a rename takes it away: 70, and its bytes and name stay;
// a wildcard delete deletes the other files all the same. Also where this copy's open for the
// lock falls back to reading (the file may not be written here), a reading copy keeps it.
TEST(FilesInUse, AFileThatAnotherCopyHasOpenIsNeitherDeletedNorRenamed) {
    struct Case {
        const char* what;
        Files::Access theirs;
        bool oursReadOnly;
    };
    const Case cases[] = {
        {"written by the other copy", Files::Access::readWrite, false},
        {"read by the other copy", Files::Access::readOnly, false},
        {"written by the other, not writable here", Files::Access::readWrite, true},
        {"read by the other, not writable here", Files::Access::readOnly, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDirectory dir;
        dir.write("KUNDEN.ETT", "kunden");
        dir.write("PRIVAT.ETT", "privat");
        HeldByAnotherCopy other([&](const std::function<void()>& whileHeld) {
            Files files(dir.path);
            RecordFile file = files.open("KUNDEN.ETT", 1, Files::Locking::whileOpen, c.theirs);
            whileHeld();
        });
        ASSERT_TRUE(other.holds());
        Files files(dir.path);
        faults::FaultPlan plan;
        // Not writable here: the open for writing is refused, the one for reading follows.
        const auto refused = [&](const std::function<void()>& work) {
            if (c.oursReadOnly) plan.failAt(Operation::open, 1, EROFS, "KUNDEN.ETT");
            return failureOf(work);
        };
        EXPECT_EQ(refused([&] { files.deleteFiles("kunden.ett"); }), failure::writeProtected);
        EXPECT_EQ(refused([&] { files.renameFile("KUNDEN.ETT", "NEU.ETT"); }),
                  failure::writeProtected);
        EXPECT_EQ(dir.names(), (std::set<std::string>{"KUNDEN.ETT", "PRIVAT.ETT"}));
        EXPECT_EQ(refused([&] { files.deleteFiles("*.ETT"); }), failure::writeProtected);
        EXPECT_EQ(dir.names(), std::set<std::string>{"KUNDEN.ETT"});
        EXPECT_EQ(dir.read("KUNDEN.ETT"), "kunden");
    }
}

// The name memory is locked only while a copy reads or writes it: a delete waits for a read
// that is under way, and gives 70 only when the lock is kept for longer than a moment.
TEST(FilesInUse, DeletingTheNameMemoryWaitsForAReadUnderWay) {
    for (const bool keptLong : {false, true}) {
        SCOPED_TRACE(keptLong ? "kept long" : "a moment");
        TempDirectory dir;
        dir.write("DAT.INX", "kunden  ");
        HeldByAnotherCopy other([&](const std::function<void()>& whileHeld) {
            const int fd = ::open((dir / "DAT.INX").c_str(), O_RDONLY | O_CLOEXEC);
            struct flock lock {};
            lock.l_type = F_RDLCK;
            lock.l_whence = SEEK_SET;
            if (fd < 0 || ::fcntl(fd, F_SETLK, &lock) != 0) return;
            if (!keptLong) {
                // The read is done 50 ms after the test goes on.
                std::thread([fd] {
                    ::usleep(50'000);
                    struct flock unlock {};
                    unlock.l_type = F_UNLCK;
                    unlock.l_whence = SEEK_SET;
                    ::fcntl(fd, F_SETLK, &unlock);
                }).detach();
            }
            whileHeld();
        });
        ASSERT_TRUE(other.holds());
        Files files(dir.path);
        const int number =
            failureOf([&] { files.deleteFiles("DAT.INX", Files::Locking::whileReadOrWritten); });
        EXPECT_EQ(number, keptLong ? failure::writeProtected : 0);
        EXPECT_EQ(dir.exists("DAT.INX"), keptLong);
    }
}

// What whoever held a file's lock before did to its name just before this copy got the lock: an
// open uses the file that the name leads to now, never the one it had opened a moment earlier.
// The change comes while the lock is being taken (a call interrupted by a signal).
TEST(FilesOpen, UsesTheFileThatTheNameLeadsToOnceItHoldsTheLock) {
    struct Case {
        const char* what;
        std::function<void(const TempDirectory&)> meanwhile;
        Files::Access access;
        std::string opened;  // the bytes of the file it got; "" for one it created
        int number;
        std::set<std::string> after;
    };
    const std::vector<Case> cases = {
        {"replaced by a file renamed over it",
         [](const TempDirectory& d) {
             d.write("NEU.TMP", "neu");
             std::filesystem::rename(d / "NEU.TMP", d / "KUNDEN.ETT");
         },
         Files::Access::readWrite,
         "neu",
         0,
         {"KUNDEN.ETT"}},
        {"deleted",
         [](const TempDirectory& d) { std::filesystem::remove(d / "KUNDEN.ETT"); },
         Files::Access::readWrite,
         "",
         0,
         {"KUNDEN.ETT"}},
        {"deleted, only to be read",
         [](const TempDirectory& d) { std::filesystem::remove(d / "KUNDEN.ETT"); },
         Files::Access::readOnly,
         "",
         failure::fileNotFound,
         {}},
        {"renamed",
         [](const TempDirectory& d) { std::filesystem::rename(d / "KUNDEN.ETT", d / "ALT.ETT"); },
         Files::Access::readWriteElseReadOnly,
         "",
         0,
         {"ALT.ETT", "KUNDEN.ETT"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDirectory dir;
        dir.write("KUNDEN.ETT", "alt");
        Files files(dir.path);
        faults::FaultPlan plan;
        plan.failAt(Operation::lock, 1, EINTR, "KUNDEN.ETT");
        plan.whenInjected([&](Operation) { c.meanwhile(dir); });
        RecordFile file;
        EXPECT_EQ(failureOf([&] {
                      file = files.open("KUNDEN.ETT", 1, Files::Locking::whileOpen, c.access);
                  }),
                  c.number);
        EXPECT_EQ(dir.names(), c.after);
        if (c.number != 0) continue;
        std::vector<char> bytes(8);
        bytes.resize(file.getBlock(1, bytes));
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.opened);
        EXPECT_EQ(dir.read("KUNDEN.ETT"), c.opened);
    }
}

// The same for a delete and a rename: where the name comes to lead to a file that another copy
// has just opened (as after the import has put its new file in place), that file stays.
TEST(FilesInUse, ANameThatComesToLeadToAFileInUseIsNotTakenAway) {
    for (const bool renaming : {false, true}) {
        SCOPED_TRACE(renaming ? "rename" : "delete");
        TempDirectory dir;
        dir.write("KUNDEN.ETT", "alt");
        Files files(dir.path);
        std::optional<HeldByAnotherCopy> other;
        faults::FaultPlan plan;
        plan.failAt(Operation::lock, 1, EINTR, "KUNDEN.ETT");
        plan.whenInjected([&](Operation) {
            dir.write("NEU.TMP", "neu");
            std::filesystem::rename(dir / "NEU.TMP", dir / "KUNDEN.ETT");
            other.emplace([&](const std::function<void()>& whileHeld) {
                Files theirs(dir.path);
                RecordFile file = theirs.open("KUNDEN.ETT", 1);
                whileHeld();
            });
        });
        EXPECT_EQ(failureOf([&] {
                      if (renaming) {
                          files.renameFile("KUNDEN.ETT", "ANDERS.ETT");
                      } else {
                          files.deleteFiles("KUNDEN.ETT");
                      }
                  }),
                  failure::writeProtected);
        ASSERT_TRUE(other && other->holds());
        EXPECT_EQ(dir.names(), std::set<std::string>{"KUNDEN.ETT"});
        EXPECT_EQ(dir.read("KUNDEN.ETT"), "neu");
    }
}

// A file that may not be written (immutable, or its open for writing refused by a read-only
// mount or the permissions) is opened for reading where the caller only reads: its records are
// read, a put into it fails with 70 and changes nothing, and another copy reads it at the same
// time. An open that writes gets 70, as before.
TEST(FilesOpen, ReadsAFileThatMayNotBeWritten) {
    struct Way {
        const char* what;
        int error;  // planned for the open for writing; 0: the file is made immutable
    };
    const Way ways[] = {{"immutable", 0},
                        {"read-only mount", EROFS},
                        {"no permission", EACCES},
                        {"not permitted", EPERM}};
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        TempDirectory dir;
        dir.write("KUNDEN.ETT", "ab");
        std::optional<ImmutableFile> guard;
        faults::FaultPlan plan;
        const auto refuseWriting = [&] {
            if (way.error != 0) plan.failAt(Operation::open, 1, way.error, "KUNDEN.ETT");
        };
        if (way.error == 0) {
            guard.emplace(dir / "KUNDEN.ETT");
            if (!guard->active()) continue;  // cannot make a file immutable here
        }
        Files files(dir.path);
        refuseWriting();
        EXPECT_EQ(failureOf([&] { files.open("KUNDEN.ETT", 1); }), failure::writeProtected);

        refuseWriting();
        RecordFile file = files.open("KUNDEN.ETT", 1, Files::Locking::whileOpen,
                                     Files::Access::readWriteElseReadOnly);
        EXPECT_TRUE(Files::isReadOnly(file));
        file.defineFields({1});
        file.get(2);
        EXPECT_EQ(file.field(1), "b");
        file.setField(1, "x");
        EXPECT_EQ(failureOf([&] { file.put(1); }), failure::writeProtected);
        EXPECT_EQ(failureOf([&] { file.put(3); }), failure::writeProtected);
        EXPECT_EQ(inChildProcess([&] {
                      Files other(dir.path);
                      other.open("KUNDEN.ETT", 1, Files::Locking::whileOpen,
                                 Files::Access::readOnly);
                      return 0;
                  }),
                  0);
        EXPECT_EQ(openedByAnotherCopy(dir, "KUNDEN.ETT"), failure::writeProtected);
        // Read last: closing any descriptor of the file lets go of this process's lock.
        EXPECT_EQ(dir.read("KUNDEN.ETT"), "ab");
    }
    TempDirectory dir;
    Files files(dir.path);
    RecordFile writable =
        files.open("NEU.ETT", 1, Files::Locking::whileOpen, Files::Access::readWriteElseReadOnly);
    EXPECT_FALSE(Files::isReadOnly(writable));
    // An empty file opened for reading was there before the open and stays.
    dir.write("LEER.ETT", "");
    faults::FaultPlan plan;
    plan.failAt(Operation::open, 1, EROFS, "LEER.ETT");
    RecordFile empty =
        files.open("LEER.ETT", 1, Files::Locking::whileOpen, Files::Access::readWriteElseReadOnly);
    EXPECT_FALSE(files.closeAndDeleteIfEmpty(empty));
    EXPECT_TRUE(dir.exists("LEER.ETT"));
    EXPECT_EQ(failureOf([&] {
                  files.open("FEHLT.ETT", 1, Files::Locking::whileOpen, Files::Access::readOnly);
              }),
              failure::fileNotFound);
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
        {"M?LLER.ETT", "Müller.ett", true},
        {"M\x9a*.ETT", "müller.ett", true},
        {"M\x81*.ETT", "M\x9aLLER.ETT", true},  // in code page bytes on disk
        {"MU*.ETT", "MüLLER.ETT", false},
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

    // The new name spelt in UTF-8, and never one that matches an existing file's.
    files.renameFile("NEU.ETT", cp("müller.ett"));
    EXPECT_EQ(dir.names(), (std::set<std::string>{"MüLLER.ETT", "andere.ett"}));
    dir.write("M\x9aLLER2.ETT", "alt2");
    EXPECT_EQ(failureOf([&] { files.renameFile("andere.ett", cp("mÜller2.ett")); }),
              failure::fileExists);
    files.renameFile(cp("MÜLLER2.ETT"), "ZWEI.ETT");
    EXPECT_EQ(dir.names(), (std::set<std::string>{"MüLLER.ETT", "ZWEI.ETT", "andere.ett"}));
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
