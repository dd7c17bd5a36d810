#include "platform/CursesTerminal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <csignal>
#include <stdexcept>
#include <string>
#include <vector>

#include "KeyEventPrinter.h"
#include "PtyRig.h"
#include "WriteRecorder.h"
#include "platform/Cp437.h"
#include "platform/Failure.h"
#include "platform/KeyInput.h"
#include "support/ChildProcess.h"

namespace kartolino {
namespace {

using namespace std::chrono_literals;
using test::PtyRig;
using test::WriteRecorder;
using Millis = Terminal::Millis;

void write(Screen& screen, int row, int column, std::string_view cp437Text, std::uint8_t attr) {
    for (char c : cp437Text)
        screen.cellAt(row, column++) = Cell{static_cast<std::uint8_t>(c), attr};
}

std::size_t bells(const std::vector<std::string>& writes) {
    return static_cast<std::size_t>(std::count(writes.begin(), writes.end(), "\a"));
}

// Over a remote line each write can travel on its own: a frame is sent whole, with one write,
// and a screen that did not change sends nothing.
TEST(CursesTerminal, EachFrameIsOneWrite) {
    PtyRig pty;
    CursesTerminal terminal(pty.in, pty.out);
    WriteRecorder writes(pty.outFd());
    Screen screen;
    screen.fill(1, 25, Cell{0xB2, makeAttr(7, 0)});
    write(screen, 1, 20, "K    A    R    T    O    L    I    N    O"_cp, makeAttr(15, 0));
    for (int row = 5; row <= 19; row += 2)
        write(screen, row, 20, std::string(15, ' '), makeAttr(0, 7));
    terminal.present(screen);
    EXPECT_EQ(writes.take().size(), 1u) << "full screen";

    write(screen, 5, 20, "Hans-Peter Mayr", makeAttr(0, 7));
    write(screen, 7, 20, "Mustermann-Lenz", makeAttr(0, 7));
    write(screen, 21, 64, " 12 ", makeAttr(7, 0));
    terminal.present(screen);
    EXPECT_EQ(writes.take().size(), 1u) << "fields changed";

    screen.cursor() = CursorState{9, 20, true, 7, 8};
    write(screen, 9, 20, "Ringstr. 5", makeAttr(0, 7));
    terminal.present(screen);
    EXPECT_EQ(writes.take().size(), 1u) << "cursor shown";

    terminal.present(screen);
    EXPECT_EQ(writes.take().size(), 0u) << "unchanged";

    pty.resize(25, 80);  // the whole screen again
    EXPECT_EQ(terminal.nextKey(terminal.now()), std::nullopt);
    std::vector<std::string> repaint = writes.take();
    ASSERT_EQ(repaint.size(), 1u);
    EXPECT_NE(repaint[0].find("K    A    R    T"), std::string::npos);
}

// While the notice asks for a larger terminal, keys would act on a screen nobody sees.
TEST(CursesTerminal, KeysTypedWhileTheTerminalIsTooSmallAreDroppedWithABeep) {
    PtyRig pty(20, 70);
    WriteRecorder writes(pty.outFd());
    CursesTerminal terminal(pty.in, pty.out);
    std::vector<std::string> shown = writes.take();
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const std::string& w) {
        return w.find("Bitte das Fenster auf mindestens 80 x 25 Zeichen vergrößern") !=
               std::string::npos;
    }));
    Screen screen;
    write(screen, 1, 1, "Weiter mit einer Taste", 0x07);
    terminal.present(screen);
    pty.type("qj\x1b[D");
    std::size_t beeps = 0;
    for (int tries = 0; tries < 200 && beeps < 3; ++tries) {
        EXPECT_EQ(terminal.nextKey(terminal.now() + 10ms), std::nullopt);
        beeps += bells(writes.take());
    }
    EXPECT_EQ(beeps, 3u);

    pty.resize(25, 80);
    pty.type("x");
    EXPECT_EQ(terminal.nextKey(terminal.now() + 2000ms),
              (KeyEvent{KeyEvent::Kind::character, 'x'}));
    EXPECT_EQ(bells(writes.take()), 0u);
}

TEST(CursesTerminal, RefusesATerminalThatCannotPlaceTheCursor) {
    struct Case {
        const char* term;
        const char* message;
    } cases[] = {
        {"dumb", "Terminal \"dumb\" kann den Cursor nicht setzen"},
        {"no-such-terminal", "Terminal \"no-such-terminal\" ist unbekannt"},
    };
    for (const Case& c : cases) {
        PtyRig pty(25, 80, c.term);
        WriteRecorder writes(pty.outFd());
        try {
            CursesTerminal terminal(pty.in, pty.out);
            ADD_FAILURE() << c.term << " was taken";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
        EXPECT_TRUE(writes.take().empty()) << c.term;  // refused before anything is sent
    }
}

// A locale that names another character set than UTF-8 is refused, also where it is not
// installed and the C library runs in C instead; one of C or POSIX is taken as UTF-8.
TEST(CursesTerminal, RefusesALocaleThatIsNotUtf8) {
    struct Case {
        const char* lcAll;
        const char* lang;
        bool refused;
    } cases[] = {
        {"xx_YY.ISO-8859-15", nullptr, true},
        {nullptr, "xx_YY.iso88591@euro", true},
        {"xx_YY.utf8", "xx_YY.ISO-8859-1", false},
        {nullptr, "C", false},
        {"POSIX", nullptr, false},
        {nullptr, nullptr, false},
    };
    std::string saved = std::setlocale(LC_CTYPE, nullptr);
    auto refused = [] {
        PtyRig pty;
        try {
            CursesTerminal terminal(pty.in, pty.out);
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find("UTF-8-Locale"), std::string::npos)
                << error.what();
            return true;
        }
        return false;
    };
    for (const Case& c : cases) {
        test::ScopedEnvironment all("LC_ALL", c.lcAll), lang("LANG", c.lang),
            type("LC_CTYPE", nullptr);
        std::setlocale(LC_CTYPE, "C");
        EXPECT_EQ(refused(), c.refused)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lang ? c.lang : "-");
    }
    // An installed ISO-8859-1 locale, where there is one.
    for (const char* name : {"de_DE.ISO-8859-1", "de_DE.iso88591", "en_US.ISO-8859-1"}) {
        if (std::setlocale(LC_CTYPE, name) == nullptr) continue;
        EXPECT_TRUE(refused()) << name;
        break;
    }
    std::setlocale(LC_CTYPE, saved.c_str());
}

// SIGQUIT (Ctrl+\ where the terminal makes it a signal) ends the program in the same orderly
// way as SIGTERM: the terminal is given back, and the status is the signal's, 128 + 3.
TEST(CursesTerminal, SigquitEndsTheProgramWithTheTerminalRestored) {
    int result = test::inChildProcess([] {
        PtyRig pty;
        WriteRecorder writes(pty.outFd());
        int status = 0;
        {
            CursesTerminal terminal(pty.in, pty.out);
            std::raise(SIGQUIT);
            try {
                terminal.nextKey(std::nullopt);
            } catch (const ProgramExit& exit) {
                status = exit.status;
            }
        }
        std::vector<std::string> all = writes.take();
        bool leftAlternateScreen = std::any_of(all.begin(), all.end(), [](const std::string& w) {
            return w.find("\x1b[?1049l") != std::string::npos;
        });
        return status == 128 + SIGQUIT && leftAlternateScreen ? 0 : 1;
    });
    EXPECT_EQ(result, 0);
}

TEST(CursesTerminal, EscapeDelayIsTakenFromEscdelay) {
    struct Case {
        const char* setting;
        long millis;
    } cases[] = {
        {nullptr, 25}, {"", 25},     {"200", 200},     {"0", 0},
        {"-5", 25},    {"12ms", 25}, {"10000", 10000}, {"10001", 25},
    };
    for (const Case& c : cases)
        EXPECT_EQ(escapeDelayFrom(c.setting), Millis(c.millis))
            << (c.setting ? c.setting : "unset");
}

// An arrow key whose bytes arrive 40 ms apart: with the default delay the Escape stands alone,
// with ESCDELAY=200 the key arrives whole.
TEST(CursesTerminal, ALongerEscapeDelayJoinsASplitSequence) {
    using Kind = KeyEvent::Kind;
    {
        PtyRig pty;
        CursesTerminal terminal(pty.in, pty.out);
        pty.type("\x1b");
        EXPECT_EQ(terminal.nextKey(terminal.now() + 40ms), (KeyEvent{Kind::character, 27}));
        pty.type("[D");
        EXPECT_EQ(terminal.nextKey(terminal.now() + 1000ms), (KeyEvent{Kind::character, '['}));
    }
    {
        PtyRig pty(25, 80, "xterm-256color", "200");
        CursesTerminal terminal(pty.in, pty.out);
        pty.type("\x1b");
        EXPECT_EQ(terminal.nextKey(terminal.now() + 40ms), std::nullopt);
        pty.type("[D");
        EXPECT_EQ(terminal.nextKey(terminal.now() + 1000ms),
                  (KeyEvent{Kind::extended, scan::left}));
    }
}

// A key's bytes that are not well-formed UTF-8 are no character: an overlong "A" is two keys the
// code page lacks, not an "A".
TEST(CursesTerminal, MalformedUtf8IsNoCharacter) {
    using Kind = KeyEvent::Kind;
    PtyRig pty;
    CursesTerminal terminal(pty.in, pty.out);
    pty.type("\xc1\x81\xc3\xbc");
    const KeyEvent expected[] = {
        {Kind::unmappable, 0}, {Kind::unmappable, 0}, {Kind::character, 0x81}};
    for (const KeyEvent& key : expected) EXPECT_EQ(terminal.nextKey(terminal.now() + 2000ms), key);
}

// "§" comes from the terminal as the UTF-8 of U+00A7 and "→" as that of U+2192: glyphs at the
// bytes 0x15 and 0x1A, neither Ctrl+U nor a Ctrl+Z that would stop the program. A cell that
// holds such a byte goes out as its glyph.
TEST(CursesTerminal, GlyphsAtTheControlBytesComeAndGoAsTheirCharacters) {
    using Kind = KeyEvent::Kind;
    PtyRig pty;
    WriteRecorder writes(pty.outFd());
    CursesTerminal terminal(pty.in, pty.out);
    pty.type("§ 7→¶");
    const KeyEvent expected[] = {{Kind::glyph, 0x15},
                                 {Kind::character, ' '},
                                 {Kind::character, '7'},
                                 {Kind::glyph, 0x1A},
                                 {Kind::glyph, 0x14}};
    for (const KeyEvent& key : expected) EXPECT_EQ(terminal.nextKey(terminal.now() + 2000ms), key);

    writes.take();
    Screen screen;
    write(screen, 3, 5, "\x15 7\x1A\x14", 0x07);
    terminal.present(screen);
    const std::vector<std::string> frame = writes.take();
    ASSERT_EQ(frame.size(), 1u);
    EXPECT_NE(frame[0].find("§ 7→¶"), std::string::npos);
}

}  // namespace
}  // namespace kartolino
