// A headless console with a fresh directory of files, a printer without a port and a shell
// that runs nothing: the context the application's screens get in a test.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Console.h"
#include "platform/Context.h"
#include "platform/Cp437.h"
#include "platform/Files.h"
#include "platform/HeadlessTerminal.h"
#include "platform/Printer.h"
#include "platform/Shell.h"

namespace kartolino::test {

struct ScratchDirectory {
    std::filesystem::path path;

    ScratchDirectory() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kartolino-app-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
};

class IdleShell : public Shell {
  public:
    void runShellCommand(Console&, std::string_view) override {}
};

// `count` times the glyph (UTF-8), for expected rows.
inline std::string times(std::string_view glyph, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += glyph;
    return out;
}

// The number of screen cells that a UTF-8 text takes.
inline int cellCount(std::string_view utf8) {
    int n = 0;
    for (char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// The first cells in which two screens differ, as "row,column: 'a' 7/0 != 'b' 15/0"; empty
// when they are the same.
inline std::string differences(const Screen& actual, const Screen& expected) {
    std::string out;
    int shown = 0;
    for (int r = 1; r <= screenRows; ++r) {
        for (int c = 1; c <= screenColumns; ++c) {
            const Cell& a = actual.cellAt(r, c);
            const Cell& e = expected.cellAt(r, c);
            if (a == e) continue;
            if (++shown > 8) return out + "...";
            auto describe = [&](const Screen& s, const Cell& x) {
                return "'" + s.text(r, c, c) + "' " + std::to_string(x.foreground()) + "/" +
                       std::to_string(x.background());
            };
            out += std::to_string(r) + "," + std::to_string(c) + ": " + describe(actual, a) +
                   " != " + describe(expected, e) + "\n";
        }
    }
    return out;
}

template <typename TerminalType = HeadlessTerminal>
struct BasicAppRig {
    ScratchDirectory directory;
    TerminalType terminal;
    Console console{terminal};
    Files files{directory.path};
    Printer printer{[] { return std::unique_ptr<PrinterPort>(); }};
    IdleShell shell;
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

    bool exists(std::string_view name) const {
        return std::filesystem::exists(directory.path / name);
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

using AppRig = BasicAppRig<>;

// Runs `draw` on a fresh console and gives back the screen it leaves: what a screen that ends
// in that picture is compared with.
inline Screen screenAfter(const std::function<void(Console&)>& draw) {
    HeadlessTerminal terminal;
    Console console(terminal);
    draw(console);
    return console.screen();
}

}  // namespace kartolino::test
