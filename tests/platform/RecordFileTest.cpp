#include "platform/RecordFile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Failure.h"
#include "platform/Files.h"
#include "support/FailureOf.h"
#include "support/TempDirectory.h"

namespace kartolino {
namespace {

using test::failureOf;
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
// length, without the part of the record that did fit. Run in a child process, because the
// file size limit that stands in for the full disk belongs to the whole process.
TEST(RecordFile, PutOnAFullDiskFailsAndLeavesNoTornRecord) {
    TempDirectory dir;
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{300, 300};  // room for one record of 295 and five bytes
        ::setrlimit(RLIMIT_FSIZE, &limit);
        int code = 0;
        try {
            Files files(dir.path);
            RecordFile file = files.open("FULL.ETT", addressLength);
            fillBuffer(file, 'x');
            file.put(1);
            code = failureOf([&] { file.put(2); });
            if (file.length() != addressLength) code = 100;
        } catch (...) {
            code = 101;
        }
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), failure::diskFull);
    EXPECT_EQ(dir.read("FULL.ETT"), std::string(addressLength, 'x'));
}

}  // namespace
}  // namespace kartolino
