// The context a screen gets, made of headless parts: a console on a scripted terminal, a fresh
// directory of files, a printer whose bytes are recorded in `printed` and a shell that records
// the command lines it is given.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Console.h"
#include "platform/Context.h"
#include "platform/Files.h"
#include "platform/HeadlessTerminal.h"
#include "platform/Printer.h"
#include "platform/Shell.h"
#include "support/Recorders.h"
#include "support/TempDirectory.h"

namespace kartolino::test {

template <typename TerminalType = HeadlessTerminal>
struct BasicContextRig {
    TempDirectory directory;
    TerminalType terminal;
    Console console{terminal};
    Files files{directory.path};
    std::shared_ptr<PrinterRecord> printed = std::make_shared<PrinterRecord>();
    Printer printer{recordingPort(printed)};
    RecordingShell shell;
    Context context{console, files, printer, shell};

    const Screen& screen() const { return console.screen(); }
    std::string row(int r) const { return screen().rowText(r); }
    std::string text(int r, int from, int to) const { return screen().text(r, from, to); }
    // The colours of a cell as "fg/bg".
    std::string colours(int r, int c) const {
        const Cell& x = screen().cellAt(r, c);
        return std::to_string(x.foreground()) + "/" + std::to_string(x.background());
    }
    // The colours of columns from..to when they are all alike, else "mixed".
    std::string coloursOf(int r, int from, int to) const {
        std::string first = colours(r, from);
        for (int c = from + 1; c <= to; ++c) {
            if (colours(r, c) != first) return "mixed";
        }
        return first;
    }
    int cursorRow() const { return screen().cursor().row; }
    int cursorColumn() const { return screen().cursor().column; }

    std::filesystem::path pathOf(std::string_view name) const { return directory.path / name; }
    bool exists(std::string_view name) const { return std::filesystem::exists(pathOf(name)); }
    void writeFile(std::string_view name, const std::string& bytes) const {
        std::ofstream(pathOf(name), std::ios::binary) << bytes;
    }
    std::string readFile(std::string_view name) const {
        std::ifstream in(pathOf(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Runs a screen on the scripted keys: true when it returned, false when it was still
    // waiting for a key when the script ran out.
    bool run(const std::function<void()>& screenCode) {
        try {
            screenCode();
            return true;
        } catch (const ScriptEnded&) {
            return false;
        }
    }
};

using ContextRig = BasicContextRig<>;

}  // namespace kartolino::test
