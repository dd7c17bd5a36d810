#include "platform/RecordFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Failure.h"
#include "platform/FaultSeam.h"
#include "platform/Files.h"
#include "support/ChildProcess.h"
#include "support/FailureOf.h"
#include "support/TempDirectory.h"

namespace kartolino {
namespace {

using test::failureOf;
using test::inChildProcess;
using test::TempDirectory;

constexpr int addressLength = 295;

std::string bufferText(const RecordFile& file) {
    return std::string(file.buffer().begin(), file.buffer().end());
}

void fillBuffer(RecordFile& file, char c) {
    for (char& b : file.buffer()) b = c;
}

TEST(RecordFile, CountsWholeRecordsOnly) {
    TempDirectory dir;
    dir.write("KUNDEN.ETT", std::string(600, 'x'));
    Files files(dir.path);
    RecordFile file = files.open("kunden.ett", addressLength);
    EXPECT_EQ(file.name(), "KUNDEN.ETT");
    EXPECT_EQ(file.length(), 600);
    EXPECT_EQ(file.recordCount(), 2);
}

TEST(RecordFile, GetPastTheEndFillsZerosAndSetsTheEndFlagUntilTheNextCompleteGet) {
    TempDirectory dir;
    std::string first(10, 'a');
    std::string tail = "bcd";  // a record that was never written to the end
    dir.write("T.DAT", first + tail);
    Files files(dir.path);
    RecordFile file = files.open("T.DAT", 10);
    EXPECT_FALSE(file.atEnd());

    file.get(2);
    EXPECT_TRUE(file.atEnd());
    EXPECT_EQ(bufferText(file), tail + std::string(7, '\0'));

    file.get(1);
    EXPECT_FALSE(file.atEnd());
    EXPECT_EQ(bufferText(file), first);

    file.get(7);  // wholly beyond the end
    EXPECT_TRUE(file.atEnd());
    EXPECT_EQ(bufferText(file), std::string(10, '\0'));
    file.seek(1);
    EXPECT_FALSE(file.atEnd());

    file.get(5);
    EXPECT_TRUE(file.atEnd());
    fillBuffer(file, 'z');
    file.put(1);
    EXPECT_FALSE(file.atEnd());
}

TEST(RecordFile, GetAndPutWithoutNumberGoOnFromTheLastRecordOrTheSeek) {
    TempDirectory dir;
    Files files(dir.path);
    RecordFile file = files.open("SEQ.DAT", 4);
    EXPECT_EQ(file.length(), 0);  // created empty

    fillBuffer(file, '1');
    file.put();  // the first record
    fillBuffer(file, '2');
    file.put();
    fillBuffer(file, '5');
    file.put(5);  // beyond the end: the file grows, the gap reads as zero bytes
    EXPECT_EQ(dir.read("SEQ.DAT"), "11112222" + std::string(8, '\0') + "5555");

    file.seek(2);
    fillBuffer(file, 'b');
    file.put();
    file.get();  // the record after the one just written
    EXPECT_EQ(bufferText(file), std::string(4, '\0'));
    file.get(1);
    file.get();
    EXPECT_EQ(bufferText(file), "bbbb");
    EXPECT_EQ(file.recordCount(), 5);
}

TEST(RecordFile, FieldsAreLeftJustifiedCutAndBlankFilled) {
    TempDirectory dir;
    Files files(dir.path);
    RecordFile file = files.open("F.DAT", 12);
    fillBuffer(file, '#');
    file.defineFields({3, 5, 0});
    file.setField(1, "ab");
    file.setField(2, "toolongtext");
    EXPECT_EQ(file.field(1), "ab ");
    EXPECT_EQ(file.field(2), "toolo");
    EXPECT_EQ(file.field(3), "");
    EXPECT_EQ(bufferText(file), "ab toolo####");  // bytes past the last field untouched

    file.put(1);
    file.setField(1, "");
    file.get(1);
    EXPECT_EQ(file.field(1), "ab ");

    EXPECT_EQ(failureOf([&] { file.setField(4, "x"); }), failure::badArgument);
    EXPECT_EQ(failureOf([&] { file.field(0); }), failure::badArgument);
}

TEST(RecordFile, FieldLayoutLongerThanTheRecordFails) {
    TempDirectory dir;
    Files files(dir.path);
    RecordFile file = files.open("F.DAT", 8);
    EXPECT_EQ(failureOf([&] { file.defineFields({4, 4}); }), 0);
    EXPECT_EQ(failureOf([&] { file.defineFields({4, 4, 1}); }), failure::fieldOverflow);
    EXPECT_EQ(file.field(2), std::string(4, '\0'));  // the old layout still holds
}

TEST(RecordFile, RecordNumbersBelowOneFail) {
    TempDirectory dir;
    Files files(dir.path);
    RecordFile file = files.open("N.DAT", 8);
    std::vector<char> block(16);
    for (std::int64_t n : {std::int64_t{0}, std::int64_t{-1}, INT64_MIN}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(failureOf([&] { file.get(n); }), failure::badRecordNumber);
        EXPECT_EQ(failureOf([&] { file.put(n); }), failure::badRecordNumber);
        EXPECT_EQ(failureOf([&] { file.seek(n); }), failure::badRecordNumber);
        EXPECT_EQ(failureOf([&] { file.getBlock(n, block); }), failure::badRecordNumber);
    }
    // A number whose byte offset cannot exist is no record either.
    EXPECT_EQ(failureOf([&] { file.put(INT64_MAX); }), failure::badRecordNumber);
    EXPECT_EQ(file.length(), 0);
}

TEST(RecordFile, GetBlockReadsWholeRecordsAndLeavesTheBufferAlone) {
    TempDirectory dir;
    dir.write("B.DAT", "aaaabbbbccccdd");
    Files files(dir.path);
    RecordFile file = files.open("B.DAT", 4);
    file.get(1);

    std::vector<char> block(10, '-');  // room for two records and a bit
    EXPECT_EQ(file.getBlock(2, block), 2u);
    EXPECT_EQ(std::string(block.begin(), block.end()), "bbbbcccc--");
    EXPECT_EQ(file.getBlock(3, block), 1u);  // the short tail is no record
    EXPECT_EQ(file.getBlock(9, block), 0u);
    EXPECT_EQ(bufferText(file), "aaaa");
    EXPECT_FALSE(file.atEnd());
}

TEST(RecordFile, ClosedFileAndMovedFrom) {
    TempDirectory dir;
    Files files(dir.path);
    RecordFile file = files.open("M.DAT", 4);
    RecordFile moved = std::move(file);
    EXPECT_FALSE(file.isOpen());
    EXPECT_TRUE(moved.isOpen());
    EXPECT_EQ(failureOf([&] { file.get(1); }), failure::badArgument);
    moved.close();
    moved.close();
    EXPECT_FALSE(moved.isOpen());
    EXPECT_EQ(failureOf([&] { moved.put(1); }), failure::badArgument);
}

// The disk is full when a record would not fit: the put fails with 61 and the file keeps its
// length, without the part of the record that did fit. A file size limit stands in for the
// full disk; the program itself sees to it that crossing the limit is a failed write and not
// the end of the program (SIGXFSZ). Run in a child process, because the limit belongs to the
// whole process.
TEST(RecordFile, PutAcrossAFileSizeLimitFailsLikeAFullDiskAndLeavesNoTornRecord) {
    struct Case {
        rlim_t limit;
        int fits;  // whole records below the limit
    };
    // One record and five bytes; three records and 139 bytes of a fourth.
    const Case cases[] = {{300, 1}, {3 * addressLength + 139, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        TempDirectory dir;
        const int number = inChildProcess([&] {
            Files files(dir.path);
            rlimit limit{c.limit, c.limit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            RecordFile file = files.open("FULL.ETT", addressLength);
            fillBuffer(file, 'x');
            for (int n = 1; n <= c.fits; ++n) file.put(n);
            const int putFailure = failureOf([&] { file.put(c.fits + 1); });
            return file.length() == c.fits * addressLength ? putFailure : 254;
        });
        EXPECT_EQ(number, failure::diskFull);
        EXPECT_EQ(dir.read("FULL.ETT"), std::string(c.fits * addressLength, 'x'));
    }
}

// Three records "a", "b", "c" of an address file's length.
const std::string threeRecords = std::string(addressLength, 'a') + std::string(addressLength, 'b') +
                                 std::string(addressLength, 'c');

// A change of record 2 across the file size limit (512 bytes: inside record 2) is refused
// before any byte is written; the system itself would write bytes 295 to 511 and refuse the
// rest, and leave the record half new.
TEST(RecordFile, AChangeAcrossAFileSizeLimitWritesNothing) {
    TempDirectory dir;
    dir.write("KUNDEN.ETT", threeRecords);
    const int number = inChildProcess([&] {
        Files files(dir.path);
        rlimit limit{512, 512};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        RecordFile file = files.open("KUNDEN.ETT", addressLength);
        fillBuffer(file, 'x');
        faults::FaultPlan plan;
        const int putFailure = failureOf([&] { file.put(2); });
        return plan.calls(faults::Operation::write) == 0 ? putFailure : 254;
    });
    EXPECT_EQ(number, failure::diskFull);
    EXPECT_EQ(dir.read("KUNDEN.ETT"), threeRecords);
}

// A put that writes part of its record and then fails (a disk that fills up as it is written,
// a device error) writes the old bytes back: the record is all old, and a record that reached
// past the old end is cut back to it. A sync that fails after the whole record was written
// takes back a record that reached past the old end, old bytes and length alike.
TEST(RecordFile, APutThatFailsHalfWayLeavesTheRecordAllOld) {
    using faults::Operation;
    struct Case {
        const char* what;
        std::string before;
        std::int64_t record;
        std::size_t written;  // bytes of the record that reach the file before the failure
        Operation failing;
        int error;
        int number;
    };
    const std::string twoAndATail = threeRecords.substr(0, 2 * addressLength + 100);
    const Case cases[] = {
        {"record 2 of 3, disk full", threeRecords, 2, 217, Operation::write, ENOSPC,
         failure::diskFull},
        {"record 2 of 3, device", threeRecords, 2, 1, Operation::write, EIO,
         failure::deviceIoError},
        {"record 3 over a short tail", twoAndATail, 3, 150, Operation::write, ENOSPC,
         failure::diskFull},
        {"record 3 over a short tail, sync", twoAndATail, 3, addressLength, Operation::sync, EIO,
         failure::deviceIoError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDirectory dir;
        dir.write("KUNDEN.ETT", c.before);
        Files files(dir.path);
        RecordFile file = files.open("KUNDEN.ETT", addressLength);
        fillBuffer(file, 'x');
        faults::FaultPlan plan;
        if (c.failing == Operation::write) {
            plan.shortenAt(Operation::write, 1, c.written).failAt(Operation::write, 2, c.error);
        } else {
            plan.failAt(c.failing, 1, c.error);
        }
        EXPECT_EQ(failureOf([&] { file.put(c.record); }), c.number);
        EXPECT_EQ(dir.read("KUNDEN.ETT"), c.before);
    }
}

// A hold keeps another copy's reads and writes of the name memory away until it ends, also
// across gets and puts of its own.
TEST(RecordFile, AHoldKeepsOtherCopiesAwayUntilItEnds) {
    TempDirectory dir;
    Files files(dir.path);
    RecordFile memory = files.open("DAT.INX", 8, Files::Locking::whileReadOrWritten);
    // Another open file description of the file, whose locks meet this process's locks as
    // another copy's would.
    const int other = ::open((dir / "DAT.INX").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(other, 0);
    auto keptAway = [&] {
        struct flock probe {};
        probe.l_type = F_RDLCK;
        probe.l_whence = SEEK_SET;
        EXPECT_EQ(::fcntl(other, F_OFD_GETLK, &probe), 0);
        return probe.l_type != F_UNLCK;
    };
    EXPECT_FALSE(keptAway());
    {
        RecordFile::Hold hold(memory);
        EXPECT_TRUE(keptAway());
        memory.put(1);
        memory.get(1);
        EXPECT_TRUE(keptAway());
    }
    EXPECT_FALSE(keptAway());
    {
        RecordFile::Hold hold(memory);
        memory.close();  // its lock goes with its descriptor
        EXPECT_FALSE(keptAway());
    }
    ::close(other);
}

// A file that is locked only while it is read or written waits for another copy's read or
// write, but not for ever: a copy that keeps it locked gives 70.
TEST(RecordFile, AReadOrWriteWaitsForAnotherCopysLockOnlyBriefly) {
    TempDirectory dir;
    Files files(dir.path);
    RecordFile memory = files.open("DAT.INX", 8, Files::Locking::whileReadOrWritten);
    memory.put(1);
    // A lock of its own open file, which conflicts with the process's other locks of the file
    // as another copy's lock would.
    const int other = ::open((dir / "DAT.INX").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(other, 0);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(other, F_OFD_SETLK, &lock), 0);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(failureOf([&] { memory.get(1); }), failure::writeProtected);
    EXPECT_EQ(failureOf([&] { memory.put(1); }), failure::writeProtected);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    ::close(other);
    EXPECT_EQ(failureOf([&] { memory.get(1); }), 0);
}

}  // namespace
}  // namespace kartolino
