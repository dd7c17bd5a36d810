#include "platform/Printer.h"

#include <gtest/gtest.h>

#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "platform/ExitRequest.h"
#include "platform/Failure.h"
#include "platform/Files.h"
#include "support/ChildProcess.h"
#include "support/FailureOf.h"
#include "support/TempDirectory.h"
#include "support/Texts.h"

namespace kartolino {
namespace {

using test::failureOf;
using test::inChildProcess;
using test::repeat;
using test::TempDirectory;

const std::string lineEnd = "\r\n";

// Collects what the printer sends; every port it opens writes into the same record.
struct FakePrinter {
    struct Record {
        std::string bytes;
        int opened = 0;
        int closed = 0;
        int failNextWrite = 0;  // the failure number the next write ends with
        std::vector<std::string> writes;
    };
    class Port : public PrinterPort {
      public:
        explicit Port(Record& record) : record_(record) {}
        void write(std::string_view bytes) override {
            if (int number = std::exchange(record_.failNextWrite, 0)) throw Failure(number);
            record_.bytes += bytes;
            record_.writes.emplace_back(bytes);
        }
        void close() override { ++record_.closed; }

      private:
        Record& record_;
    };

    Record record;
    Printer printer{[this] {
        ++record.opened;
        return std::make_unique<Port>(record);
    }};

    // Everything printed so far, a line begun included.
    const std::string& sent() {
        printer.flush();
        return record.bytes;
    }
};

TEST(Printer, AFullRowWithLineEndIsFollowedByAnEmptyLine) {
    FakePrinter fake;
    const char doubleBar = static_cast<char>(205);  // ═
    fake.printer.printLine(repeat(doubleBar, 80));
    EXPECT_EQ(fake.sent(), repeat(doubleBar, 80) + lineEnd + lineEnd);
    EXPECT_EQ(fake.printer.column(), 0);
}

TEST(Printer, CountsItsColumnByTheBytesItSends) {
    struct Case {
        std::string text;
        std::string sent;
        int column;
    };
    const Case cases[] = {
        {"AB\rC", "AB" + lineEnd + "C", 1},  // a carriage return brings its line feed
        {"AB\nC", "AB\nC", 3},               // a line feed alone keeps the column
        {"ABC\b\bD", "ABC\b\bD", 2},
        {"\b\bA", "\b\bA", 1},  // not below column 0
        {"\x1b"
         "E\x0c"
         "A",
         "\x1b"
         "E\x0c"
         "A",
         2},  // escape and form feed count nothing
        {"\x1bx\x01", "\x1bx\x01", 1},
        // Longer texts, with the control byte among the first and among the last eight
        {"abcdefgh\bij", "abcdefgh\bij", 9},
        {"a\rbcdefghijklmnop", "a" + lineEnd + "bcdefghijklmnop", 15},
        {"abcdefghijklmnop\rq", "abcdefghijklmnop" + lineEnd + "q", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FakePrinter fake;
        fake.printer.print(c.text);
        EXPECT_EQ(fake.sent(), c.sent);
        EXPECT_EQ(fake.printer.column(), c.column);
    }
}

TEST(Printer, AnItemThatDoesNotFitStartsOnANewLine) {
    FakePrinter fake;
    fake.printer.print(repeat('a', 70));
    fake.printer.print(repeat('b', 11));  // one more than the ten places left
    EXPECT_EQ(fake.sent(), repeat('a', 70) + lineEnd + repeat('b', 11));

    FakePrinter exact;
    exact.printer.print(repeat('a', 70));
    exact.printer.print(repeat('b', 10));  // fills column 80: the line ends by itself
    EXPECT_EQ(exact.sent(), repeat('a', 70) + repeat('b', 10) + lineEnd);
    exact.printer.lineEnd();  // and the line end gives an empty line
    EXPECT_EQ(exact.sent(), repeat('a', 70) + repeat('b', 10) + lineEnd + lineEnd);

    FakePrinter longItem;  // in column 0 nothing goes before it
    longItem.printer.print(repeat('c', 90));
    EXPECT_EQ(longItem.sent(), repeat('c', 80) + lineEnd + repeat('c', 10));
    EXPECT_EQ(longItem.printer.column(), 10);
}

TEST(Printer, GoToColumnAndBlanks) {
    FakePrinter fake;
    fake.printer.print("abcde");
    fake.printer.goToColumn(11);  // the next byte stands in column 11
    fake.printer.print("X");
    fake.printer.goToColumn(12);  // already there
    fake.printer.print("Y");
    fake.printer.goToColumn(4);  // to the left: a new line first
    fake.printer.print("Z");
    EXPECT_EQ(fake.sent(), "abcde" + repeat(' ', 5) + "XY" + lineEnd + "   Z");

    FakePrinter blanks;
    blanks.printer.printBlanks(85);
    blanks.printer.printBlanks(80);
    blanks.printer.printBlanks(-3);
    EXPECT_EQ(blanks.sent(), repeat(' ', 5));
}

TEST(Printer, NumbersAreTextItemsInTheConsolesFormat) {
    FakePrinter fake;
    fake.printer.printNumber(1);
    fake.printer.printNumber(-42);
    EXPECT_EQ(fake.sent(), " 1 -42 ");

    FakePrinter nearTheEnd;
    nearTheEnd.printer.print(repeat('.', 78));
    nearTheEnd.printer.printNumber(7);  // three bytes, two places left
    EXPECT_EQ(nearTheEnd.sent(), repeat('.', 78) + lineEnd + " 7 ");
}

TEST(Printer, OpensItsPortAtTheFirstWriteAndAgainAfterAFailure) {
    FakePrinter fake;
    EXPECT_EQ(fake.record.opened, 0);
    fake.printer.close();
    EXPECT_EQ(fake.record.opened, 0);
    fake.printer.print("a");
    fake.printer.print("b");
    EXPECT_EQ(fake.record.opened, 1);  // by the first byte, before anything is written
    EXPECT_EQ(fake.sent(), "ab");

    fake.record.failNextWrite = failure::printerOutOfPaper;
    EXPECT_EQ(failureOf([&] {
                  fake.printer.print("lost");
                  fake.printer.flush();
              }),
              failure::printerOutOfPaper);
    fake.printer.print("c");
    EXPECT_EQ(fake.record.opened, 2);
    EXPECT_EQ(fake.sent(), "abc");  // the failed bytes do not come again
    EXPECT_EQ(fake.record.opened, 2);
    fake.printer.close();
    EXPECT_EQ(fake.record.closed, 2);

    Printer noPort([] { return std::unique_ptr<PrinterPort>(); });
    EXPECT_EQ(failureOf([&] { noPort.print("x"); }), failure::noPrinterPort);
}

// A job's first line goes to the port alone, each write after it holds twice the lines of the
// one before, up to 1024; what is begun of a line waits for the flush. A new job starts again
// with a line alone.
TEST(Printer, SendsWholeLinesInWritesTwiceAsLongAsTheOneBefore) {
    FakePrinter fake;
    std::vector<std::size_t> expected;
    std::size_t lines = 0;
    for (std::size_t n = 1; n <= 1024; n *= 2) expected.push_back(n);
    expected.push_back(1024);
    for (std::size_t n : expected) lines += n;
    for (std::size_t i = 0; i < lines + 5; ++i) fake.printer.printLine(std::to_string(i));
    fake.printer.print("begun");

    std::vector<std::size_t> linesPerWrite;
    std::string sent;
    for (const std::string& write : fake.record.writes) {
        EXPECT_TRUE(write.ends_with(lineEnd)) << linesPerWrite.size();
        std::size_t ends = 0;
        for (std::size_t at = 0; (at = write.find(lineEnd, at)) != std::string::npos; at += 2)
            ++ends;
        linesPerWrite.push_back(ends);
        sent += write;
    }
    EXPECT_EQ(linesPerWrite, expected);
    EXPECT_TRUE(sent.ends_with(lineEnd + std::to_string(lines - 1) + lineEnd));

    fake.printer.flush();
    EXPECT_EQ(fake.record.writes.back(), [&] {
        std::string rest;
        for (std::size_t i = lines; i < lines + 5; ++i) rest += std::to_string(i) + lineEnd;
        return rest + "begun";
    }());
    fake.printer.flush();  // nothing more to send
    fake.printer.close();
    EXPECT_EQ(fake.record.writes.size(), expected.size() + 1);

    fake.printer.printLine("next job");
    EXPECT_EQ(fake.record.writes.back(), "next job" + lineEnd);
    fake.printer.printLine("goes on");
    EXPECT_EQ(fake.record.writes.back(), "next job" + lineEnd);
    EXPECT_EQ(fake.record.opened, 2);
}

// The real ports, chosen as KARTOLINO_PRINTER would choose them.
struct PortRig {
    TempDirectory dir;
    Files files{dir.path};

    Printer printerFor(std::string setting) {
        return Printer([this, setting] { return openPrinterPort(setting.c_str(), files); });
    }
};

TEST(PrinterPort, WithoutSettingAppendsToTheSpoolFile) {
    PortRig rig;
    rig.dir.write("LPT1.PRN", "old" + lineEnd);
    Printer printer([&rig] { return openPrinterPort(nullptr, rig.files); });
    printer.printLine("new");
    printer.close();
    Printer again([&rig] { return openPrinterPort("", rig.files); });
    again.print("more");
    again.close();
    EXPECT_EQ(rig.dir.read("LPT1.PRN"), "old" + lineEnd + "new" + lineEnd + "more");
}

TEST(PrinterPort, APathIsWrittenRawAndAppendedTo) {
    PortRig rig;
    std::string path = (rig.dir / "printer.out").string();
    rig.dir.write("printer.out", "x");
    Printer printer = rig.printerFor(path);
    printer.print("\x1b@y");
    printer.close();
    EXPECT_EQ(rig.dir.read("printer.out"), "x\x1b@y");

    Printer device = rig.printerFor("/dev/null");  // a device that is no parallel printer
    EXPECT_EQ(failureOf([&] {
                  device.printLine("x");
                  device.close();
              }),
              0);

    Printer missing = rig.printerFor("/dev/kartolino-no-such-printer");
    EXPECT_EQ(failureOf([&] { missing.print("x"); }), failure::noPrinterPort);
    EXPECT_FALSE(std::filesystem::exists("/dev/kartolino-no-such-printer"));
    Printer noDirectory = rig.printerFor((rig.dir / "missing" / "out").string());
    EXPECT_EQ(failureOf([&] { noDirectory.print("x"); }), failure::noPrinterPort);
}

TEST(PrinterPort, ACommandGetsTheBytesOnItsInput) {
    PortRig rig;
    Printer printer = rig.printerFor("|cat > '" + (rig.dir / "piped").string() + "'");
    printer.printLine("Zeile");
    printer.print("\x0c");
    printer.close();
    EXPECT_EQ(rig.dir.read("piped"), "Zeile" + lineEnd + "\x0c");
}

TEST(PrinterPort, ACommandThatFailsIsReportedAtTheClose) {
    PortRig rig;
    Printer printer = rig.printerFor("|cat > /dev/null; exit 1");
    printer.print("x");
    EXPECT_EQ(failureOf([&] { printer.close(); }), failure::deviceIoError);
}

TEST(PrinterPort, ACommandThatEndedEarlyIsAFailureNotTheEndOfTheProgram) {
    PortRig rig;
    Printer printer = rig.printerFor("|true");
    // More than a pipe holds, so the write meets the ended command for sure.
    std::string page = repeat('x', 79) + lineEnd;
    int number = failureOf([&] {
        for (int i = 0; i < 20000; ++i) printer.print(page);
    });
    EXPECT_EQ(number, failure::printerWriteFault);
    sigset_t blocked, pending;
    sigprocmask(SIG_BLOCK, nullptr, &blocked);
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&blocked, SIGPIPE));
    EXPECT_FALSE(sigismember(&pending, SIGPIPE));
}

// A print command that takes nothing must not hold the program when it is asked to end: a
// termination signal during the blocked write ends it, and the command is not waited for.
TEST(PrinterPort, ATerminationSignalEndsABlockedWrite) {
    PortRig rig;
    auto started = std::chrono::steady_clock::now();
    const int status = inChildProcess([&] {
        struct sigaction action {};
        action.sa_handler = [](int) { exitRequest::note(SIGTERM); };
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGALRM, &action, nullptr);  // no SA_RESTART: the write is interrupted
        itimerval soon{{0, 0}, {0, 100'000}};
        ::setitimer(ITIMER_REAL, &soon, nullptr);
        try {
            Printer printer = rig.printerFor("|sleep 30");
            printer.print(std::string(1 << 20, 'x'));  // more than the pipe holds
        } catch (const ProgramExit& exit) {
            return exit.status == 128 + SIGTERM ? 0 : 2;
        }
        return 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

}  // namespace
}  // namespace kartolino
