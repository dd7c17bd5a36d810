// Bytes and write() calls that the terminal front-end needs per frame: the browser's screen
// drawn whole, one step of the browser between two different records and back, a field being
// typed with the cursor shown, an unchanged screen, and the whole screen again after a resize.
// Runs the front-end on a pseudo-terminal of 80 x 25; every write() to it is counted here.
//
//   build/bench/PresentBytes [TERM]      (default xterm-256color)
#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "bench/BenchTerminals.h"
#include "bench/CountedWrites.h"
#include "platform/Cp437.h"
#include "platform/CursesTerminal.h"
#include "platform/Screen.h"
#include "records/FieldLayout.h"

using namespace kartolino;
using namespace kartolino::bench;

namespace {

void put(Screen& screen, int row, int column, std::string_view cp437Text, std::uint8_t attr) {
    for (char c : cp437Text)
        screen.cellAt(row, column++) = Cell{static_cast<std::uint8_t>(c), attr};
}

// The browser's screen: title frame, the record form's captions and separator, the values of
// one record blank-filled in black on grey, the number bar and the legend.
Screen browserScreen(const std::array<std::string_view, 11>& values, int number) {
    const std::uint8_t normal = makeAttr(7, 0), value = makeAttr(0, 7);
    Screen screen;
    const std::string rule(67, "═"_cp[0]);
    put(screen, 2, 6, std::string("╔"_cp) + rule + std::string("╗"_cp), normal);
    put(screen, 3, 6, "║"_cp, normal);
    put(screen, 3, 7, "---------------Suchen & Ändern der Personen - Daten----------------"_cp,
        normal);
    put(screen, 3, 74, "║"_cp, normal);
    put(screen, 4, 6, std::string("╚"_cp) + rule + std::string("╝"_cp), normal);
    for (const FieldSpec& field : fieldLayout) {
        put(screen, field.captionRow, field.captionColumn, field.caption, normal);
        std::string text(values[static_cast<int>(field.field) - 1]);
        text.resize(static_cast<std::size_t>(field.width()), ' ');
        put(screen, field.valueRow, field.valueColumn, text, value);
    }
    put(screen, separatorRow, separatorColumn, std::string(separatorLength, "═"_cp[0]), normal);
    put(screen, 21, 2, std::string(78, ' '), value);
    put(screen, 21, 50, "Adress - Nr.:"_cp, value);
    put(screen, 21, 64, " " + std::to_string(number) + " ", normal);
    put(screen, 23, 5, "< Taste >   Weiter"_cp, normal);
    put(screen, 24, 5, "< PgUp  >   Zurück"_cp, normal);
    put(screen, 23, 32, "<   A   >   Ändern"_cp, normal);
    put(screen, 24, 60, "<  ESC  >   Beenden "_cp, normal);
    put(screen, 23, 60, "<   S   >   Suchen "_cp, normal);
    return screen;
}

WriteCount sinceLast() {
    static WriteCount before;
    const WriteCount now = writesSoFar();
    const WriteCount figures = now - before;
    before = now;
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("TERM", argc > 1 ? argv[1] : "xterm-256color", 1);

    Pty pty;

    const std::array<std::string_view, 11> first = {"Hans-Peter"_cp,
                                                    "Mayr"_cp,
                                                    "Ringstraße 5"_cp,
                                                    "8000"_cp,
                                                    "München"_cp,
                                                    "089 123456"_cp,
                                                    ""_cp,
                                                    "089 123457"_cp,
                                                    "Kunde seit 1987"_cp,
                                                    ""_cp,
                                                    ""_cp};
    const std::array<std::string_view, 11> second = {
        "Grete"_cp,  "Gans"_cp, "Am Teich 2"_cp,  "5300"_cp,      "Bonn"_cp, "0228 55 66"_cp,
        "886655"_cp, ""_cp,     "Lieferantin"_cp, "Zahlt bar"_cp, ""_cp};

    struct Row {
        const char* what;
        WriteCount figures;
    };
    std::vector<Row> rows;
    bool oneWriteEach = true;
    {
        CursesTerminal terminal(pty.in, pty.out);
        countedFd = fileno(pty.out);
        sinceLast();
        auto frame = [&](const char* what, const Screen& screen) {
            terminal.present(screen);
            rows.push_back({what, sinceLast()});
        };
        Screen one = browserScreen(first, 1), two = browserScreen(second, 2);
        frame("browser screen drawn whole", one);
        frame("browser step, record 1 to 2", two);
        frame("browser step, record 2 to 1", one);
        Screen typing = one;
        put(typing, 8, 17, "Hans-Peter Mayr", makeAttr(0, 7));
        typing.cursor() = CursorState{8, 32, true, 7, 8};
        frame("a field typed, cursor shown", typing);
        frame("unchanged screen", typing);
        std::raise(SIGWINCH);  // the same size: the whole screen is drawn again
        terminal.nextKey(terminal.now());
        rows.push_back({"full repaint after a resize", sinceLast()});
        countedFd = -1;
    }

    std::printf("TERM=%s\n", std::getenv("TERM"));
    std::printf("%-32s %7s %7s\n", "frame", "bytes", "writes");
    for (const Row& row : rows) {
        std::printf("%-32s %7ld %7ld\n", row.what, row.figures.bytes, row.figures.calls);
        bool unchanged = std::string_view(row.what) == "unchanged screen";
        if (row.figures.calls != (unchanged ? 0 : 1)) oneWriteEach = false;
    }
    bool smallSteps = rows[1].figures.bytes < 200 && rows[2].figures.bytes < 200;
    std::printf("one write per frame: %s; browser step under 200 bytes: %s\n",
                oneWriteEach ? "yes" : "NO", smallSteps ? "yes" : "NO");
    return oneWriteEach && smallSteps ? 0 : 1;
}
