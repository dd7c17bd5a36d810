// The whole program, headless, with the real files, printer ports and shell under the fault
// seam: a planned failure of one system call, and what the error trap and the program make of
// it, stage by stage, with the bytes of the address files and the name memory before and after.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/StartUp.h"
#include "platform/Failure.h"
#include "platform/FaultSeam.h"
#include "platform/Printer.h"
#include "platform/PtyShell.h"
#include "records/AddressFileRig.h"
#include "support/MainScreenCapture.h"
#include "support/ScreenCompare.h"
#include "support/StagedTerminal.h"
#include "support/Texts.h"

namespace kartolino::test {

// The bytes of the address files and the name memory, by name: what must not change.
using StoredFiles = std::map<std::string, std::string>;

inline StoredFiles storedFiles(const std::filesystem::path& directory) {
    StoredFiles files;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        if (name.ends_with(".ETT") || name == "DAT.INX") {
            std::ifstream in(entry.path(), std::ios::binary);
            files[name] = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        }
    }
    return files;
}

const std::string annaRecord = addressRecord({"Anna", "Schmidt", "Ring 2", "5300", "Bonn"});
const std::string ottoRecord = addressRecord({"Otto", "Meier", "", "", "Ulm"});
const std::string paulRecord = addressRecord({"Paul"});

// The eleven fields of one address typed in, each ended with Enter, and the record they make.
const std::string bertaKeys = "Berta\rBraun\rWeg 1\r5300\rBonn\r\r\r\r\r\r\r";
const std::string bertaRecord = addressRecord({"Berta", "Braun", "Weg 1", "5300", "Bonn"});

// Row 21 of the title screen.
const std::string titleRow21 =
    std::string(22, ' ') + "    Weiter mit einer Taste" + std::string(32, ' ');

struct ProgramRig : BasicContextRig<StagedTerminal> {
    // As KARTOLINO_PRINTER; empty: the spool file LPT1.PRN. "{dir}" stands for the folder.
    std::string printerSetting;
    Printer realPrinter{[this] {
        std::string setting = printerSetting;
        if (auto at = setting.find("{dir}"); at != std::string::npos)
            setting.replace(at, 5, directory.path.string());
        return openPrinterPort(setting.empty() ? nullptr : setting.c_str(), files);
    }};
    PtyShell realShell;
    Context program{console, files, realPrinter, realShell};
    ProgramRun run;
    std::vector<int> failures;  // the numbers that reached the trap, in order

    // KUNDEN.ETT with Anna and Otto, PRIVAT.ETT with Paul, and the name memory naming KUNDEN.
    ProgramRig() {
        writeFile("KUNDEN.ETT", annaRecord + ottoRecord);
        writeFile("PRIVAT.ETT", paulRecord);
        writeFile("DAT.INX", "kunden  ");
    }

    // The program from its start, past the title screen, on `keys` and the stages that follow;
    // false when the script ended while the program waited for a key.
    bool start(const std::string& keys) {
        terminal.type("x" + keys);
        return BasicContextRig::run([&] {
            runWithErrorTrap(program, run, [this](Context& programContext, ProgramRun& programRun) {
                try {
                    mainFlow(programContext, programRun);
                } catch (const Failure& failure) {
                    failures.push_back(failure.number());
                    throw;
                }
            });
        });
    }
    StoredFiles stored() const { return storedFiles(directory.path); }
};

// One planned failure on the way through the program.
struct FaultCase {
    const char* name;
    std::string keys;  // from the main menu on, up to the key whose work meets the failure
    faults::Operation operation;
    int error;
    int number;               // the failure number that the trap gets
    std::string target = {};  // the file or command line; empty: any
    int nthCall = 1;
    StoredFiles changed = {};  // files that end with other bytes: by their new bytes
    std::string printer = {};
    std::size_t shortWrite = 0;  // > 0: the write before the failing one moves only so many bytes
    std::vector<std::string> removed = {};  // files of the rig that are missing at the start
};

inline bool showsTheWindow(int number) {
    return number == failure::fileNotFound || number == failure::deviceIoError;
}

// The dialog rectangle with its shadow, where the error window lies.
inline bool inDialogArea(int row, int column) {
    return row >= 6 && row <= 12 && column >= 39 && column <= 77;
}

// The rows and columns that the trap paints after the key: the utilities title, the
// utilities menu with its shadow, and the dialog area.
inline bool paintedByTheTrap(int row, int column) {
    return (row == 2 && column >= 32 && column <= 47) ||
           (row >= 3 && row <= 12 && column >= 25 && column <= 52) || inDialogArea(row, column);
}

// Every cell outside `area` is as the failure found it.
inline void expectUnchangedOutside(const ProgramRig& rig, const Screen& atFailure,
                                   bool (*area)(int, int)) {
    for (int r = 1; r <= 25; ++r) {
        for (int c = 1; c <= 80; ++c) {
            if (area(r, c)) continue;
            ASSERT_EQ(rig.screen().cellAt(r, c), atFailure.cellAt(r, c)) << r << "," << c;
        }
    }
}

inline void expectErrorWindow(const ProgramRig& rig) {
    EXPECT_EQ(rig.text(6, 54, 59), "Fehler");
    EXPECT_EQ(rig.text(8, 47, 67), "Datei nicht gefunden.");
    EXPECT_EQ(rig.text(9, 47, 63), "    Neue Angaben.");
    EXPECT_EQ(rig.text(10, 47, 66), "Bitte Taste drücken.");
    EXPECT_EQ(rig.text(12, 40, 77), repeat("░", 38));
}

// What the trap leaves after the key, before the main key loop: the painted areas, and
// everything else as the failure found it.
inline void expectPaintedOver(const ProgramRig& rig, const Screen& atFailure) {
    EXPECT_EQ(rig.text(2, 32, 47), " Hilfsprogramme ");
    for (int r = 3; r <= 12; ++r) EXPECT_EQ(rig.text(r, 25, 52), repeat("▓", 28)) << "row " << r;
    for (int r = 6; r <= 12; ++r) EXPECT_EQ(rig.text(r, 39, 77), repeat("▓", 39)) << "row " << r;
    expectUnchangedOutside(rig, atFailure, paintedByTheTrap);
}

// Runs the case and checks what the error trap does with it: for 53 and 57 the error window
// over the screen as the failure left it, for the others that screen unchanged; a key; then
// the painted areas and the main key loop (53, 57) or the title screen (the others), and the
// program goes on. No address file and no name memory changes but as the case says, and no
// further failure comes. `alsoCheck` looks at the rig at the end.
inline void expectTrapped(const FaultCase& c,
                          const std::function<void(ProgramRig&)>& alsoCheck = nullptr) {
    SCOPED_TRACE(std::string(c.name) + ": " + faults::nameOf(c.operation) + " fails with " +
                 std::to_string(c.error));
    ProgramRig rig;
    rig.printerSetting = c.printer;
    for (const std::string& name : c.removed) std::filesystem::remove(rig.pathOf(name));
    StoredFiles expected = rig.stored();
    for (const auto& [name, bytes] : c.changed) expected[name] = bytes;

    faults::FaultPlan plan;
    if (c.shortWrite > 0)
        plan.shortenAt(faults::Operation::write, c.nthCall - 1, c.shortWrite, c.target);
    plan.failAt(c.operation, c.nthCall, c.error, c.target);
    Screen atFailure;
    int injected = 0;
    plan.whenInjected([&](faults::Operation) {
        atFailure = rig.screen();
        ++injected;
    });
    const bool window = showsTheWindow(c.number);

    rig.terminal.then([&] {
        // The trap waits for its key.
        ASSERT_EQ(injected, 1) << "the planned failure did not come";
        EXPECT_EQ(rig.failures, std::vector<int>{c.number});
        if (window) {
            expectErrorWindow(rig);
            expectUnchangedOutside(rig, atFailure, inDialogArea);
        } else {
            // Nothing shown: the screen and the cursor as the failure found them.
            EXPECT_EQ(differences(rig.screen(), atFailure), "");
            EXPECT_EQ(rig.cursorRow(), atFailure.cursor().row);
            EXPECT_EQ(rig.cursorColumn(), atFailure.cursor().column);
        }
        EXPECT_EQ(rig.stored(), expected);
        rig.terminal.type("k");
    });
    if (window) {
        rig.terminal
            .then([&] {
                // The main key loop waits over the repaired screen; F shows the help page.
                expectPaintedOver(rig, atFailure);
                EXPECT_EQ(rig.run.reentryFlag, 1);
                rig.terminal.type("af");
            })
            .then([&] { rig.terminal.type("k"); });
    }
    rig.terminal.then([&] {
        EXPECT_EQ(rig.row(21), titleRow21);
        EXPECT_EQ(rig.run.reentryFlag, window ? 1 : 0);
        rig.terminal.type("k");  // and the main menu waits
    });
    EXPECT_FALSE(rig.start(c.keys));
    EXPECT_EQ(rig.terminal.stagesLeft(), 0u) << "the program stopped early";
    EXPECT_EQ(rig.failures, std::vector<int>{c.number});
    EXPECT_EQ(differences(rig.screen(), mainScreen()), "");
    EXPECT_EQ(rig.stored(), expected);
    if (alsoCheck) alsoCheck(rig);
}

}  // namespace kartolino::test
