// Failures of the printer in the middle of a list and of a label, on each kind of printer port,
// and of the command interpreter that the utilities start.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "FaultRig.h"

namespace kartolino::test {
namespace {

using faults::Operation;

// The list of KUNDEN.ETT printed on continuous paper, and one framed draft label of size 1 of
// the first address.
const std::string printList = "dl\rDe";
const std::string printLabel = "dd\r1RdD";

const std::string spoolFile = "";        // LPT1.PRN in the folder
const std::string device = "/dev/null";  // a character device, as a printer is
const std::string command = "|cat > '{dir}/PIPE.PRN'";

// Where the bytes that a port received can be read back; "" for the device.
std::string printedFile(const std::string& printer) {
    if (printer == spoolFile) return "LPT1.PRN";
    if (printer == command) return "PIPE.PRN";
    return "";
}

struct Printout {
    std::string bytes;
    int writes = 0;
};

// What the printing sends when nothing fails, and in how many writes to the port.
Printout printedWithoutFailure(const std::string& keys, const std::string& printer) {
    ProgramRig rig;
    rig.printerSetting = printer;
    faults::FaultPlan counting;
    EXPECT_FALSE(rig.start(keys));
    EXPECT_TRUE(rig.failures.empty());
    const std::string file = printedFile(printer);
    return {file.empty() ? "" : rig.readFile(file), counting.calls(Operation::printerWrite)};
}

struct PrinterFault {
    const char* name;
    std::string keys;
    std::string printer;
    Operation operation;
    int error;
    int number;
};

// The failure comes halfway through the printing; what reached the port before it is the
// start of the whole printout, and the program goes on as for any failure.
void expectPrintingAbandoned(const PrinterFault& p) {
    const Printout whole = printedWithoutFailure(p.keys, p.printer);
    ASSERT_GE(whole.writes, 4) << p.name;
    const bool midway = p.operation == Operation::printerWrite;
    FaultCase c{p.name, p.keys, p.operation, p.error, p.number, {}, midway ? whole.writes / 2 : 1};
    c.printer = p.printer;
    expectTrapped(c, [&](ProgramRig& rig) {
        const std::string file = printedFile(p.printer);
        if (file.empty()) return;
        const std::string printed = rig.readFile(file);
        if (midway) {
            EXPECT_FALSE(printed.empty()) << p.name;
            EXPECT_LT(printed.size(), whole.bytes.size()) << p.name;
        }
        EXPECT_TRUE(whole.bytes.starts_with(printed)) << p.name;
    });
}

TEST(PrinterFaults, InTheMiddleOfTheList) {
    const PrinterFault cases[] = {
        {"spool file, disk full", printList, spoolFile, Operation::printerWrite, ENOSPC,
         failure::diskFull},
        {"spool file, size limit", printList, spoolFile, Operation::printerWrite, EFBIG,
         failure::diskFull},
        {"spool file, device", printList, spoolFile, Operation::printerWrite, EIO,
         failure::deviceIoError},
        {"printer, out of paper", printList, device, Operation::printerWrite, ENOSPC,
         failure::printerOutOfPaper},
        {"printer, device", printList, device, Operation::printerWrite, EIO,
         failure::deviceIoError},
        {"command, ended early", printList, command, Operation::printerWrite, EPIPE,
         failure::printerWriteFault},
        {"spool file, not to be made", printList, spoolFile, Operation::printerOpen, EACCES,
         failure::noPrinterPort},
        {"printer, no memory", printList, device, Operation::printerOpen, ENOMEM,
         failure::outOfMemory},
        {"command, cannot start", printList, command, Operation::printerOpen, EAGAIN,
         failure::noPrinterPort},
        {"command, fails at its end", printList, command, Operation::printerClose, EIO,
         failure::deviceIoError},
        {"spool file, close", printList, spoolFile, Operation::printerClose, ENOSPC,
         failure::diskFull},
    };
    for (const PrinterFault& p : cases) expectPrintingAbandoned(p);
}

TEST(PrinterFaults, InTheMiddleOfALabel) {
    const PrinterFault cases[] = {
        {"spool file, disk full", printLabel, spoolFile, Operation::printerWrite, ENOSPC,
         failure::diskFull},
        {"printer, out of paper", printLabel, device, Operation::printerWrite, ENOSPC,
         failure::printerOutOfPaper},
        {"printer, device", printLabel, device, Operation::printerWrite, EIO,
         failure::deviceIoError},
        {"command, ended early", printLabel, command, Operation::printerWrite, EPIPE,
         failure::printerWriteFault},
        {"spool file, not to be made", printLabel, spoolFile, Operation::printerOpen, ENOENT,
         failure::noPrinterPort},
    };
    for (const PrinterFault& p : cases) expectPrintingAbandoned(p);
}

TEST(ShellFaults, TheCommandInterpreterCannotStart) {
    const FaultCase cases[] = {
        {"directory, no memory", "hv", Operation::shellStart, ENOMEM, failure::outOfMemory,
         "dir *.ETT"},
        {"directory, no process", "hv", Operation::shellStart, EAGAIN, failure::outOfMemory},
        {"directory, no terminal", "hv", Operation::shellStart, EMFILE, failure::badArgument},
        {"format 360 KB, no memory", "hfaj", Operation::shellStart, ENOMEM, failure::outOfMemory,
         "Format a:"},
        {"format 1.2 MB, no terminal", "hfbj", Operation::shellStart, ENOENT, failure::badArgument,
         "Format a:/4"},
    };
    for (const FaultCase& c : cases) expectTrapped(c);
}

}  // namespace
}  // namespace kartolino::test
