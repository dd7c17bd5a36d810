// A headless console with a fresh directory of files, for the screens that work on address
// files. The terminal also keeps a copy of the screen at every pause, so a test can look at a
// notice that is gone again when the screen waits for the next key.
#pragma once

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Console.h"
#include "platform/Context.h"
#include "platform/Cp437.h"
#include "platform/Files.h"
#include "platform/HeadlessTerminal.h"
#include "platform/Printer.h"
#include "platform/Shell.h"

namespace kartolino::test {

struct Pause {
    Terminal::Millis length;
    Screen screen;  // as it stood when the pause began

    std::string text(int row, int from, int to) const { return screen.text(row, from, to); }
};

class PauseRecordingTerminal : public HeadlessTerminal {
  public:
    std::vector<Pause> pauses;

    void present(const Screen& screen) override {
        HeadlessTerminal::present(screen);
        shown_ = &screen;
    }
    void sleepUntil(Millis deadline) override {
        pauses.push_back({deadline - now(), shown_ ? *shown_ : Screen{}});
        HeadlessTerminal::sleepUntil(deadline);
    }

  private:
    const Screen* shown_ = nullptr;
};

class NoShell : public Shell {
  public:
    void runShellCommand(Console&, std::string_view) override {}
};

// The bytes of one address record as the file format gives them: eleven fields of these
// widths, each left-justified and blank-filled. Texts are UTF-8, stored as code page 437.
inline constexpr int recordWidths[] = {15, 15, 30, 4, 15, 12, 12, 12, 60, 60, 60};

inline std::string addressRecord(std::initializer_list<std::string_view> utf8Fields) {
    std::string bytes;
    auto field = utf8Fields.begin();
    for (int width : recordWidths) {
        std::string text = field != utf8Fields.end() ? cp437::fromUtf8(*field++) : "";
        text.resize(width, ' ');
        bytes += text;
    }
    return bytes;
}

struct TempDirectory {
    std::filesystem::path path;
    TempDirectory() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kartolino-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempDirectory() { std::filesystem::remove_all(path); }
};

struct AddressFileRig {
    TempDirectory directory;
    PauseRecordingTerminal terminal;
    Console console{terminal};
    Files files{directory.path};
    Printer printer{[] { return std::unique_ptr<PrinterPort>(); }};
    NoShell shell;
    Context context{console, files, printer, shell};

    std::string row(int r) const { return console.screen().rowText(r); }
    std::string text(int r, int from, int to) const { return console.screen().text(r, from, to); }
    std::string colours(int r, int c) const {
        const Cell& x = console.screen().cellAt(r, c);
        return std::to_string(x.foreground()) + "/" + std::to_string(x.background());
    }
    int cursorRow() const { return console.screen().cursor().row; }
    int cursorColumn() const { return console.screen().cursor().column; }

    std::filesystem::path pathOf(std::string_view name) const { return directory.path / name; }
    bool exists(std::string_view name) const { return std::filesystem::exists(pathOf(name)); }
    void writeFile(std::string_view name, const std::string& bytes) const {
        std::ofstream(pathOf(name), std::ios::binary) << bytes;
    }
    std::string readFile(std::string_view name) const {
        std::ifstream in(pathOf(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Runs a screen on the scripted keys; true when it returned, false when it was still
    // waiting for a key when the script ran out.
    bool run(const std::function<void()>& screen) {
        try {
            screen();
            return true;
        } catch (const ScriptEnded&) {
            return false;
        }
    }
};

}  // namespace kartolino::test
