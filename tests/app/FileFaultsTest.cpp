// Failures of the file system anywhere in the program: a full disk and a file size limit while
// an address is entered or changed, a write-protected address file, a name memory that cannot
// be written, unreadable records, and deleting and renaming that the file system refuses.
#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "FaultRig.h"

namespace kartolino::test {
namespace {

using faults::Operation;

const std::string kunden = "KUNDEN.ETT";
const std::string before = annaRecord + ottoRecord;

// The entry on KUNDEN.ETT (offered by the name memory; a key after "Datei bereits
// vorhanden..."), up to the last field of Berta, whose storing fails.
const std::string enterBerta = "de\rx" + bertaKeys;
// The change of record 1 in the browser: a new first name, then Enter on the last name.
const std::string changeAnna =
    "ds\ra"
    "Berta\r\r";
const std::string annaAsBerta =
    addressRecord({"Berta", "Schmidt", "Ring 2", "5300", "Bonn"}) + ottoRecord;

TEST(FileFaults, DiskFullAndFileSizeLimitWhileAnAddressIsEntered) {
    const FaultCase cases[] = {
        {"write, disk full", enterBerta, Operation::write, ENOSPC, failure::diskFull, kunden},
        {"write, quota", enterBerta, Operation::write, EDQUOT, failure::diskFull, kunden},
        {"write, size limit", enterBerta, Operation::write, EFBIG, failure::diskFull, kunden},
        {"write, device", enterBerta, Operation::write, EIO, failure::deviceIoError, kunden},
        // The record that did not reach the disk is taken back like one that did not fit.
        {"sync, disk full", enterBerta, Operation::sync, ENOSPC, failure::diskFull, kunden},
        {"sync, device", enterBerta, Operation::sync, EIO, failure::deviceIoError, kunden},
    };
    for (const FaultCase& c : cases) expectTrapped(c);
}

TEST(FileFaults, DiskFullAndFileSizeLimitWhileAnAddressIsChanged) {
    const FaultCase cases[] = {
        {"write, disk full", changeAnna, Operation::write, ENOSPC, failure::diskFull, kunden},
        {"write, size limit", changeAnna, Operation::write, EFBIG, failure::diskFull, kunden},
        {"write, device", changeAnna, Operation::write, EIO, failure::deviceIoError, kunden},
        // A part of the record reaches the file before the disk is full or the device fails:
        // the old bytes are written back.
        {"write torn, disk full",
         changeAnna,
         Operation::write,
         ENOSPC,
         failure::diskFull,
         kunden,
         2,
         {},
         {},
         100},
        {"write torn, device",
         changeAnna,
         Operation::write,
         EIO,
         failure::deviceIoError,
         kunden,
         2,
         {},
         {},
         1},
        // The record rewritten in place has its new bytes in the file, which the system may or
        // may not have on the disk: the failure says that they are not safe.
        {"sync, disk full",
         changeAnna,
         Operation::sync,
         ENOSPC,
         failure::diskFull,
         kunden,
         1,
         {{kunden, annaAsBerta}}},
        {"sync, device",
         changeAnna,
         Operation::sync,
         EIO,
         failure::deviceIoError,
         kunden,
         1,
         {{kunden, annaAsBerta}}},
    };
    for (const FaultCase& c : cases) expectTrapped(c);
}

// A write-protected address file or folder, a medium that is gone, and a name memory that
// cannot be opened or written: every function that opens a file for writing goes to the trap
// (those that only read are below).
TEST(FileFaults, OpeningAndTheNameMemory) {
    const FaultCase cases[] = {
        {"entry, read-only file", "de\r", Operation::open, EROFS, failure::writeProtected, kunden},
        {"entry, no access", "de\r", Operation::open, EACCES, failure::writeProtected, kunden},
        {"entry, medium gone", "de\r", Operation::open, ENOMEDIUM, failure::driveNotReady, kunden},
        {"entry, name too long here", "de\r", Operation::open, ENAMETOOLONG, failure::badFileName,
         kunden},
        {"entry, dangling name", "de\r", Operation::open, ENOENT, failure::pathNotFound, kunden},
        {"new file, folder full",
         "deneu\r",
         Operation::open,
         ENOSPC,
         failure::diskFull,
         "NEU.ETT",
         1,
         {{"DAT.INX", "neu     "}}},
        {"name memory, no access", "de", Operation::open, EACCES, failure::writeProtected,
         "DAT.INX"},
        {"name memory, disk full", "deneu\r", Operation::write, ENOSPC, failure::diskFull,
         "DAT.INX"},
        {"name memory, device", "de", Operation::read, EIO, failure::deviceIoError, "DAT.INX"},
    };
    for (const FaultCase& c : cases) expectTrapped(c);
}

// A name memory that cannot be written keeps its 8 bytes (the new ones where only their sync
// failed); one that this choice has just created goes again, rather than stay behind empty.
TEST(FileFaults, TheNameMemoryIsNeverLeftShorterThanItWas) {
    struct Case {
        const char* name;
        Operation operation;
        int error;
        int number;
        std::size_t shortWrite;
    };
    const Case cases[] = {
        {"write, disk full", Operation::write, ENOSPC, failure::diskFull, 0},
        {"write, size limit", Operation::write, EFBIG, failure::diskFull, 0},
        {"write, device", Operation::write, EIO, failure::deviceIoError, 0},
        {"write torn, disk full", Operation::write, ENOSPC, failure::diskFull, 3},
        {"sync, disk full", Operation::sync, ENOSPC, failure::diskFull, 0},
        {"sync, size limit", Operation::sync, EFBIG, failure::diskFull, 0},
        {"sync, device", Operation::sync, EIO, failure::deviceIoError, 0},
    };
    for (const bool missing : {false, true}) {
        SCOPED_TRACE(missing ? "no name memory" : "name memory \"kunden\"");
        for (const Case& m : cases) {
            FaultCase c{m.name, "deneu\r", m.operation, m.error, m.number, "DAT.INX"};
            if (m.shortWrite > 0) {
                c.shortWrite = m.shortWrite;
                c.nthCall = 2;
            }
            if (missing) c.removed = {"DAT.INX"};
            if (!missing && m.operation == Operation::sync) c.changed = {{"DAT.INX", "neu     "}};
            expectTrapped(c);
        }
    }
}

// An address file that may not be written (immutable, or its open for writing refused by a
// read-only mount or the permissions) is still shown by the browser, the name search, the list
// and the labels, which open it for reading; a change of one of its addresses fails at once
// with 70, as a write to it would, and no file changes.
TEST(FileFaults, AFileThatMayNotBeWrittenIsShownButNotChanged) {
    struct Way {
        const char* what;
        int error;  // planned for the opens for writing; 0: the file is made immutable
    };
    const Way ways[] = {{"immutable", 0}, {"read-only mount", EROFS}, {"no permission", EACCES}};
    struct Case {
        const char* what;
        std::string keys;
        std::vector<std::string> shown;
        std::string then;  // the next keys, and the failure they meet
        int number;
    };
    const Case cases[] = {
        {"browser", "ds\r", {"Anna", "Schmidt"}, "a", failure::writeProtected},
        {"name search", "ds\rsMeier\r", {"Otto Meier"}, "na", failure::writeProtected},
        {"list", "dl\r", {"Schmidt", "Meier"}, "\x1b", 0},
        {"labels", "dd\r1Rx", {"Schmidt"}, "\x1b", 0},
    };
    for (const Way& way : ways) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(way.what) + ", " + c.what);
            ProgramRig rig;
            const StoredFiles stored = rig.stored();
            std::optional<ImmutableFile> guard;
            faults::FaultPlan plan;
            if (way.error == 0) {
                guard.emplace(rig.pathOf(kunden));
                if (!guard->active()) GTEST_SKIP() << "cannot make a file immutable here";
            } else {
                // The file is opened twice, each time for writing first (refused), then for
                // reading.
                plan.failAt(Operation::open, 1, way.error, kunden)
                    .failAt(Operation::open, 3, way.error, kunden);
            }
            const auto shows = [&](const std::string& text) {
                for (int r = 1; r <= 25; ++r) {
                    if (rig.row(r).find(text) != std::string::npos) return true;
                }
                return false;
            };
            rig.terminal.then([&] {
                for (const std::string& text : c.shown) EXPECT_TRUE(shows(text)) << text;
                EXPECT_EQ(rig.failures, std::vector<int>{});
                rig.terminal.type(c.then);
            });
            if (c.number != 0) {
                rig.terminal.then([&] {
                    EXPECT_EQ(rig.failures, std::vector<int>{c.number});
                    EXPECT_FALSE(shows("Feld löschen")) << "no change mode to type into";
                    rig.terminal.type("k");
                });
            }
            EXPECT_FALSE(rig.start(c.keys));
            EXPECT_EQ(rig.terminal.stagesLeft(), 0u) << "the program stopped early";
            EXPECT_EQ(rig.failures,
                      c.number != 0 ? std::vector<int>{c.number} : std::vector<int>{});
            guard.reset();
            EXPECT_EQ(rig.stored(), stored);
        }
    }
}

TEST(FileFaults, RecordsThatCannotBeRead) {
    const FaultCase cases[] = {
        {"browser, first record", "ds\r", Operation::read, EIO, failure::deviceIoError, kunden},
        {"browser, next record", "ds\rx", Operation::read, EUCLEAN, failure::unreadableMedium,
         kunden, 2},
        {"name search", "ds\rsOtto\r", Operation::read, EIO, failure::deviceIoError, kunden, 2},
        {"list", "dl\r", Operation::read, EIO, failure::deviceIoError, kunden},
        {"labels", "dd\r1Rd", Operation::read, EIO, failure::deviceIoError, kunden},
    };
    for (const FaultCase& c : cases) expectTrapped(c);
}

// Deleting and renaming: the dialogs over the utilities menu, and the quit that deletes the
// name memory. The error window covers a dialog exactly; the file stays where it was.
TEST(FileFaults, DeletingAndRenaming) {
    const FaultCase cases[] = {
        {"delete, protected", "hlprivat\rj", Operation::remove, EACCES, failure::accessDenied},
        {"delete, read-only", "hlprivat\rj", Operation::remove, EROFS, failure::accessDenied},
        {"delete, device", "hlprivat\rj", Operation::remove, EIO, failure::deviceIoError},
        {"delete by wildcard, folder unreadable", "hlp*\rj", Operation::list, EACCES,
         failure::writeProtected},
        {"delete by wildcard, device", "hlp*\rj", Operation::list, EIO, failure::deviceIoError},
        {"rename, other drive", "huprivat\rneu\rj", Operation::rename, EXDEV,
         failure::renameAcrossDrives},
        {"rename, gone meanwhile", "huprivat\rneu\rj", Operation::rename, ENOENT,
         failure::fileNotFound},
        {"rename, made meanwhile", "huprivat\rneu\rj", Operation::rename, EEXIST,
         failure::fileExists},
        {"rename, read-only", "huprivat\rneu\rj", Operation::rename, EROFS,
         failure::writeProtected},
        {"quit, memory protected", "qj", Operation::remove, EACCES, failure::accessDenied,
         "DAT.INX"},
    };
    for (const FaultCase& c : cases) expectTrapped(c);
}

// After the full disk the program goes on: the same address typed again is stored once, and
// the file holds nothing of the first try.
TEST(FileFaults, AfterAFullDiskTheAddressTypedAgainIsStoredOnce) {
    for (const Operation failing : {Operation::write, Operation::sync}) {
        SCOPED_TRACE(faults::nameOf(failing));
        ProgramRig rig;
        faults::FaultPlan plan;
        plan.failAt(failing, 1, ENOSPC, kunden);
        rig.terminal.then([&] { rig.terminal.type("kx" + enterBerta + "\r"); });
        EXPECT_FALSE(rig.start(enterBerta));
        EXPECT_EQ(rig.failures, std::vector<int>{failure::diskFull});
        EXPECT_EQ(rig.readFile(kunden), before + bertaRecord);
        EXPECT_EQ(differences(rig.screen(), mainScreen()), "");
    }
}

}  // namespace
}  // namespace kartolino::test
