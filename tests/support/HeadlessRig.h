// A console on a headless terminal, for screen tests: script keys on `terminal`, then read
// rows and cells back from `console`.
#pragma once

#include <string>

#include "platform/Console.h"
#include "platform/HeadlessTerminal.h"

namespace kartolino::test {

struct HeadlessRig {
    HeadlessTerminal terminal;
    Console console{terminal};

    std::string row(int r) const { return console.screen().rowText(r); }
    std::string text(int r, int from, int to) const { return console.screen().text(r, from, to); }
    const Cell& cell(int r, int c) const { return console.screen().cellAt(r, c); }
    // The colours of a cell as "fg/bg".
    std::string colours(int r, int c) const {
        const Cell& x = cell(r, c);
        return std::to_string(x.foreground()) + "/" + std::to_string(x.background());
    }
};

}  // namespace kartolino::test
