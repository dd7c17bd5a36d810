#include "platform/TerminfoCodes.h"

#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>

#include "platform/FrameWriter.h"

// Last: term.h defines a macro for every capability's long name (lines, columns, bell ...).
#define NCURSES_NOMACROS
#include <curses.h>
#include <term.h>

namespace kartolino {

namespace {

// Capability strings pass through tputs, which takes out (or acts on) their padding.
std::string* tputsTarget = nullptr;
int appendToTarget(int c) {
    tputsTarget->push_back(static_cast<char>(c));
    return c;
}
std::string padded(const char* text) {
    std::string out;
    if (text == nullptr || text == reinterpret_cast<const char*>(-1)) return out;
    tputsTarget = &out;
    tputs(text, 1, appendToTarget);
    tputsTarget = nullptr;
    return out;
}

// A capability as it stands (parameters unfilled), or "" where the terminal has none.
std::string capability(const char* name) {
    char* text = tigetstr(name);
    if (text == nullptr || text == reinterpret_cast<char*>(-1)) return {};
    return text;
}

std::function<std::string(int)> withParameter(std::string text, int offset = 0) {
    if (text.empty()) return {};
    return [text, offset](int n) { return padded(tiparm(text.c_str(), n + offset)); };
}

std::string terminalName() {
    const char* term = std::getenv("TERM");
    return term != nullptr ? term : "";
}

}  // namespace

std::string unknownTerminalMessage() {
    return "Terminal \"" + terminalName() + "\" ist unbekannt";
}

void checkTerminalType(int outFd) {
    int status = 0;
    if (setupterm(nullptr, outFd, &status) != OK)
        throw std::runtime_error(unknownTerminalMessage());
    bool placesCursor = !capability("cup").empty();
    del_curterm(cur_term);
    if (!placesCursor)
        throw std::runtime_error("Terminal \"" + terminalName() +
                                 "\" kann den Cursor nicht setzen; KARTOLINO braucht ein "
                                 "Terminal mit Cursorsteuerung (etwa xterm, linux oder tmux)");
}

TerminalCodes terminfoCodes() {
    TerminalCodes codes;
    std::string foreground = capability("setaf"), background = capability("setab");
    int colours = tigetnum("colors");
    if (foreground.empty() || background.empty() || colours < 8)
        codes.colours = TerminalCodes::Colours::none;
    else if (colours >= 16)
        codes.colours = TerminalCodes::Colours::sixteen;
    else
        codes.colours = TerminalCodes::Colours::eight;
    codes.cursorTo = [text = capability("cup")](int row, int column) {
        return padded(tiparm(text.c_str(), row - 1, column - 1));
    };
    codes.columnTo = withParameter(capability("hpa"), -1);
    codes.forward = withParameter(capability("cuf"));
    if (tigetflag("bce") > 0) codes.eraseCells = withParameter(capability("ech"));
    codes.foreground = withParameter(foreground);
    codes.background = withParameter(background);
    codes.clearScreen = padded(tigetstr("clear"));
    codes.resetAttributes = padded(tigetstr("sgr0"));
    codes.bold = padded(tigetstr("bold"));
    codes.blink = padded(tigetstr("blink"));
    codes.reverse = padded(tigetstr("rev"));
    codes.hideCursor = padded(tigetstr("civis"));
    codes.showCursor = padded(tigetstr("cnorm"));
    // DECSCUSR (the "Ss" extension): 4 a steady underline, 2 a steady block, 0 the terminal's.
    if (std::string shape = capability("Ss"); !shape.empty()) {
        codes.underlineCursor = padded(tiparm(shape.c_str(), 4));
        codes.blockCursor = padded(tiparm(shape.c_str(), 2));
        codes.defaultCursor =
            capability("Se").empty() ? padded(tiparm(shape.c_str(), 0)) : padded(tigetstr("Se"));
    }
    codes.autoMarginsOff = padded(tigetstr("rmam"));
    codes.autoMarginsOn = padded(tigetstr("smam"));
    codes.wrapsAtOnce = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
    return codes;
}

}  // namespace kartolino
