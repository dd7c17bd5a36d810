// The failure numbers that the platform services give when the system refuses one of their
// calls, made to fail through the fault seam; and the seam itself.
#include "platform/FaultSeam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/Failure.h"
#include "platform/Files.h"
#include "platform/Printer.h"
#include "platform/PtyShell.h"
#include "support/FailureOf.h"
#include "support/HeadlessRig.h"
#include "support/TempDirectory.h"

namespace kartolino {
namespace {

using faults::FaultPlan;
using faults::Operation;
using test::failureOf;
using test::TempDirectory;

constexpr int recordLength = 295;
const std::string oneRecord(recordLength, 'a');
const std::string twoRecords = oneRecord + std::string(recordLength, 'b');

TEST(FaultSeam, FailsTheNthCallOrEveryCallFromItOnAndCountsPerTarget) {
    EXPECT_EQ(faults::injected(Operation::write), 0);
    EXPECT_EQ(faults::calls(Operation::write), 0);  // no plan: nothing is counted
    {
        FaultPlan plan;
        plan.failAt(Operation::write, 2, ENOSPC).failFrom(Operation::sync, 3, EIO, "A.ETT");
        std::vector<int> writes, syncsOfA;
        for (int i = 0; i < 4; ++i) {
            writes.push_back(faults::injected(Operation::write, "A.ETT"));
            syncsOfA.push_back(faults::injected(Operation::sync, "A.ETT"));
            EXPECT_EQ(faults::injected(Operation::sync, "B.ETT"), 0);
        }
        EXPECT_EQ(writes, (std::vector<int>{0, ENOSPC, 0, 0}));
        EXPECT_EQ(syncsOfA, (std::vector<int>{0, 0, EIO, EIO}));
        EXPECT_EQ(plan.calls(Operation::write), 4);
        EXPECT_EQ(plan.calls(Operation::sync), 8);
        EXPECT_EQ(plan.calls(Operation::sync, "A.ETT"), 4);
        EXPECT_EQ(plan.calls(Operation::read), 0);

        // The n-th call counts from the moment of the plan: 1 is the next call.
        plan.failAt(Operation::write, 1, EFBIG);
        EXPECT_EQ(faults::injected(Operation::write), EFBIG);
        EXPECT_EQ(faults::injected(Operation::write), 0);

        int seen = 0;
        plan.whenInjected([&](Operation op) { seen += op == Operation::sync; });
        faults::injected(Operation::sync, "A.ETT");
        EXPECT_EQ(seen, 1);
    }
    EXPECT_EQ(faults::injected(Operation::sync, "A.ETT"), 0);  // the plan has ended
    EXPECT_EQ(faults::calls(Operation::sync), 0);
}

// One planned failure and the failure number the service gives for it; 0 where the service
// gets over it (a call interrupted once is made again, a sync that the file cannot do is
// left out, a file that is already gone counts as deleted).
struct ErrnoCase {
    int error;
    int number;
};

struct ServiceCase {
    const char* what;
    Operation operation;
    std::function<void(TempDirectory&, Files&)> run;  // the service call, on a prepared folder
    std::vector<ErrnoCase> errors;
};

RecordFile openKunden(Files& files) {
    return files.open("KUNDEN.ETT", recordLength);
}

void appendRecord(TempDirectory&, Files& files) {
    RecordFile file = openKunden(files);
    file.put(3);
}

void rewriteRecord(TempDirectory&, Files& files) {
    RecordFile file = openKunden(files);
    file.put(1);
}

// Every service case works on a folder with KUNDEN.ETT of two records and PRIVAT.ETT of one.
void prepare(TempDirectory& dir) {
    dir.write("KUNDEN.ETT", twoRecords);
    dir.write("PRIVAT.ETT", oneRecord);
}

const ServiceCase fileCases[] = {
    {"open an existing file",
     Operation::open,
     [](TempDirectory&, Files& files) { openKunden(files); },
     {{ENOENT, failure::pathNotFound},
      {EACCES, failure::writeProtected},
      {EROFS, failure::writeProtected},
      {EPERM, failure::writeProtected},
      {EBUSY, failure::writeProtected},
      {ETXTBSY, failure::writeProtected},
      {EIO, failure::deviceIoError},
      {ENOMEM, failure::outOfMemory},
      {EISDIR, failure::pathNotFound},
      {ELOOP, failure::pathNotFound},
      {ENAMETOOLONG, failure::badFileName},
      {ENOMEDIUM, failure::driveNotReady},
      {EMEDIUMTYPE, failure::unreadableMedium},
      {EPROTO, failure::deviceIoError}}},  // what no table names
    {"create a missing file",
     Operation::open,
     [](TempDirectory&, Files& files) { files.open("NEU.ETT", recordLength); },
     {{ENOSPC, failure::diskFull},
      {EDQUOT, failure::diskFull},
      {EACCES, failure::writeProtected},
      {EROFS, failure::writeProtected},
      {ENOENT, failure::pathNotFound},
      {EEXIST, 0}}},  // another program made it meanwhile: looked up again and opened
    {"read a record",
     Operation::read,
     [](TempDirectory&, Files& files) { openKunden(files).get(2); },
     {{EIO, failure::deviceIoError},
      {EISDIR, failure::pathNotFound},
      {EUCLEAN, failure::unreadableMedium},
      {EINTR, 0}}},
    {"read a block of records",
     Operation::read,
     [](TempDirectory&, Files& files) {
         std::string block(2 * recordLength, '\0');
         openKunden(files).getBlock(1, block);
     },
     {{EIO, failure::deviceIoError}}},
    {"append a record",
     Operation::write,
     appendRecord,
     {{ENOSPC, failure::diskFull},
      {EFBIG, failure::diskFull},
      {EDQUOT, failure::diskFull},
      {EIO, failure::deviceIoError},
      {EROFS, failure::writeProtected},
      {EINTR, 0}}},
    {"rewrite a record",
     Operation::write,
     rewriteRecord,
     {{ENOSPC, failure::diskFull}, {EFBIG, failure::diskFull}, {EIO, failure::deviceIoError}}},
    {"rewrite a record: reading the bytes it replaces",
     Operation::read,
     rewriteRecord,
     {{EIO, failure::deviceIoError}, {EINTR, 0}}},
    {"sync an appended record",
     Operation::sync,
     appendRecord,
     {{EIO, failure::deviceIoError},
      {ENOSPC, failure::diskFull},
      {EDQUOT, failure::diskFull},
      {EINVAL, 0},  // a kind of file that is not synced
      {EROFS, 0},
      {EINTR, 0}}},
    {"sync a rewritten record",
     Operation::sync,
     rewriteRecord,
     {{EIO, failure::deviceIoError}, {ENOSPC, failure::diskFull}}},
    {"delete one file",
     Operation::remove,
     [](TempDirectory&, Files& files) { files.deleteFiles("PRIVAT.ETT"); },
     {{EACCES, failure::accessDenied},
      {EPERM, failure::accessDenied},
      {EROFS, failure::accessDenied},
      {EBUSY, failure::accessDenied},
      {EIO, failure::deviceIoError},
      {EPROTO, failure::accessDenied},
      {ENOENT, 0}}},  // gone already
    {"delete by a wildcard: the listing",
     Operation::list,
     [](TempDirectory&, Files& files) { files.deleteFiles("*.ETT"); },
     {{EACCES, failure::writeProtected},
      {EIO, failure::deviceIoError},
      {ENOTDIR, failure::pathNotFound},
      {ENOENT, failure::fileNotFound}}},
    {"open: the listing that finds the spelling",
     Operation::list,
     [](TempDirectory&, Files& files) { openKunden(files); },
     {{EACCES, 0}, {EIO, 0}}},  // the name in upper case is still found
    {"rename",
     Operation::rename,
     [](TempDirectory&, Files& files) { files.renameFile("PRIVAT.ETT", "NEU.ETT"); },
     {{EXDEV, failure::renameAcrossDrives},
      {ENOENT, failure::fileNotFound},
      {EEXIST, failure::fileExists},
      {ENOTEMPTY, failure::fileExists},
      {ENOTDIR, failure::pathNotFound},
      {EACCES, failure::writeProtected},
      {EROFS, failure::writeProtected},
      {EIO, failure::deviceIoError},
      {ENAMETOOLONG, failure::badFileName}}},
};

void runServiceCases(const ServiceCase* begin, const ServiceCase* end) {
    for (const ServiceCase* c = begin; c != end; ++c) {
        for (const ErrnoCase& e : c->errors) {
            SCOPED_TRACE(std::string(c->what) + ", " + faults::nameOf(c->operation) + ": " +
                         std::strerror(e.error));
            TempDirectory dir;
            prepare(dir);
            Files files(dir.path);
            FaultPlan plan;
            plan.failAt(c->operation, 1, e.error);
            EXPECT_EQ(failureOf([&] { c->run(dir, files); }), e.number);
            EXPECT_GE(plan.calls(c->operation), 1) << "the call does not go through the seam";
        }
    }
}

TEST(FaultSeam, FileFailureNumbers) {
    runServiceCases(std::begin(fileCases), std::end(fileCases));
}

// A failure that goes on from call to call: the open that meets an existing name at every
// attempt gives up, and a delete by wildcard deletes what it may and reports the first refusal.
TEST(FaultSeam, LastingFailures) {
    {
        TempDirectory dir;
        Files files(dir.path);
        FaultPlan plan;
        plan.failFrom(Operation::open, 1, EEXIST);
        EXPECT_EQ(failureOf([&] { files.open("NEU.ETT", recordLength); }), failure::writeProtected);
        EXPECT_EQ(plan.calls(Operation::open), 3);
    }
    {
        TempDirectory dir;
        prepare(dir);
        Files files(dir.path);
        FaultPlan plan;
        plan.failAt(Operation::remove, 1, EACCES, "PRIVAT.ETT");
        EXPECT_EQ(failureOf([&] { files.deleteFiles("*.ETT"); }), failure::accessDenied);
        EXPECT_EQ(dir.names(), std::set<std::string>{"PRIVAT.ETT"});
    }
}

// What a failed put leaves: a record of which a part reached the file before the disk was
// full is taken back. Where the taking back fails as well, the torn tail is shorter than a
// record, so no screen counts or reads it, and the next address put at the end writes over it.
TEST(FaultSeam, AFailedPutLeavesNoRecordBehind) {
    for (const bool truncateFails : {false, true}) {
        SCOPED_TRACE(truncateFails ? "the taking back fails too" : "taken back");
        TempDirectory dir;
        prepare(dir);
        Files files(dir.path);
        FaultPlan plan;
        if (truncateFails) plan.failAt(Operation::truncate, 1, EIO);
        plan.shortenAt(Operation::write, 1, 100).failAt(Operation::write, 2, ENOSPC);
        RecordFile file = openKunden(files);
        file.buffer()[0] = 'c';
        EXPECT_EQ(failureOf([&] { file.put(3); }), failure::diskFull);
        EXPECT_EQ(plan.calls(Operation::truncate), 1);
        const std::string after = dir.read("KUNDEN.ETT");
        EXPECT_EQ(after.substr(0, twoRecords.size()), twoRecords);
        EXPECT_EQ(after.size(), truncateFails ? twoRecords.size() + 100 : twoRecords.size());
    }
}

// A record put at the end that did not reach the disk is taken back too, so that the address
// typed again is not stored twice; one rewritten in place keeps its new bytes, which the
// failure says are not safe.
TEST(FaultSeam, AFailedSyncTakesBackARecordPutAtTheEnd) {
    for (const std::int64_t number : {3, 1}) {
        SCOPED_TRACE(number);
        TempDirectory dir;
        prepare(dir);
        Files files(dir.path);
        RecordFile file = openKunden(files);
        std::string record(recordLength, 'c');
        std::copy(record.begin(), record.end(), file.buffer().begin());
        FaultPlan plan;
        plan.failAt(Operation::sync, 1, EIO);
        EXPECT_EQ(failureOf([&] { file.put(number); }), failure::deviceIoError);
        EXPECT_EQ(dir.read("KUNDEN.ETT"),
                  number == 3 ? twoRecords : record + twoRecords.substr(recordLength));
    }
}

// The printer ports by their kind: the spool file, a device (/dev/null stands for a printer
// without a status line), and a print command.
struct PrinterCase {
    const char* what;
    const char* setting;  // nullptr: the spool file
    Operation operation;
    std::vector<ErrnoCase> errors;
};

const PrinterCase printerCases[] = {
    {"open the spool file",
     nullptr,
     Operation::printerOpen,
     {{EACCES, failure::noPrinterPort},
      {ENOSPC, failure::noPrinterPort},
      {ENOMEM, failure::noPrinterPort}}},
    {"open a device",
     "/dev/null",
     Operation::printerOpen,
     {{ENOENT, failure::noPrinterPort},
      {EBUSY, failure::noPrinterPort},
      {ENOMEM, failure::outOfMemory}}},
    {"start a print command",
     "|cat >/dev/null",
     Operation::printerOpen,
     {{ENOMEM, failure::outOfMemory}, {EAGAIN, failure::noPrinterPort}}},
    {"write to the spool file",
     nullptr,
     Operation::printerWrite,
     {{ENOSPC, failure::diskFull},
      {EFBIG, failure::diskFull},
      {EIO, failure::deviceIoError},
      {EINTR, 0}}},
    {"write to a device",
     "/dev/null",
     Operation::printerWrite,
     {{ENOSPC, failure::printerOutOfPaper}, {EIO, failure::deviceIoError}}},
    {"write to a print command",
     "|cat >/dev/null",
     Operation::printerWrite,
     {{EPIPE, failure::printerWriteFault}, {EIO, failure::deviceIoError}}},
    {"close the spool file",
     nullptr,
     Operation::printerClose,
     {{EIO, failure::deviceIoError}, {ENOSPC, failure::diskFull}, {EINTR, 0}}},
    {"close a device", "/dev/null", Operation::printerClose, {{EIO, failure::deviceIoError}}},
    {"a print command's end",
     "|cat >/dev/null",
     Operation::printerClose,
     {{EIO, failure::deviceIoError}}},
};

TEST(FaultSeam, PrinterFailureNumbers) {
    for (const PrinterCase& c : printerCases) {
        for (const ErrnoCase& e : c.errors) {
            SCOPED_TRACE(std::string(c.what) + ": " + std::strerror(e.error));
            TempDirectory dir;
            Files files(dir.path);
            Printer printer([&] { return openPrinterPort(c.setting, files); });
            FaultPlan plan;
            plan.failAt(c.operation, 1, e.error);
            EXPECT_EQ(failureOf([&] {
                          printer.printLine("Zeile");
                          printer.close();
                      }),
                      e.number);
            EXPECT_GE(plan.calls(c.operation), 1);
        }
    }
}

TEST(FaultSeam, ShellStartFailureNumbers) {
    const ErrnoCase cases[] = {
        {ENOMEM, failure::outOfMemory},
        {EAGAIN, failure::outOfMemory},
        {EMFILE, failure::badArgument},
        {ENOENT, failure::badArgument},
    };
    for (const ErrnoCase& e : cases) {
        SCOPED_TRACE(std::strerror(e.error));
        test::HeadlessRig rig;
        PtyShell shell;
        FaultPlan plan;
        plan.failAt(Operation::shellStart, 1, e.error, "dir *.ETT");
        EXPECT_EQ(failureOf([&] { shell.runShellCommand(rig.console, "dir *.ETT"); }), e.number);
        EXPECT_EQ(plan.calls(Operation::shellStart, "dir *.ETT"), 1);
    }
}

}  // namespace
}  // namespace kartolino
