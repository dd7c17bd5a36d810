// Bytes that the terminal front-end sends: a full screen, then the same screen with one 15-cell
// field changed, then the unchanged screen again. Runs the front-end on a pseudo-terminal of
// 80 x 25 and counts what arrives on its master side.
//
//   build/bench/PresentBytes [TERM]      (default xterm-256color)
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/Cp437.h"
#include "platform/CursesTerminal.h"
#include "platform/Screen.h"

using namespace kartolino;
using namespace std::chrono_literals;

namespace {

// Reads everything the front-end writes, so that it never blocks on a full pty buffer.
class MasterReader {
  public:
    explicit MasterReader(int master) : master_(master), thread_([this] { run(); }) {}
    ~MasterReader() {
        stop_ = true;
        thread_.join();
    }

    // The bytes that arrived since the last call, once nothing more has come for 200 ms.
    std::size_t settle() {
        std::size_t seen = total_;
        auto quietSince = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - quietSince < 200ms) {
            std::this_thread::sleep_for(10ms);
            if (total_ != seen) {
                seen = total_;
                quietSince = std::chrono::steady_clock::now();
            }
        }
        std::size_t bytes = seen - counted_;
        counted_ = seen;
        return bytes;
    }

  private:
    void run() {
        char buffer[4096];
        while (!stop_) {
            pollfd fd{master_, POLLIN, 0};
            if (poll(&fd, 1, 20) <= 0) continue;
            ssize_t n = read(master_, buffer, sizeof buffer);
            if (n <= 0) break;
            total_ += static_cast<std::size_t>(n);
        }
    }

    int master_;
    std::atomic<std::size_t> total_{0};
    std::size_t counted_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

void write(Screen& screen, int row, int column, std::string_view text, std::uint8_t attr) {
    for (char c : text) screen.cellAt(row, column++) = Cell{static_cast<std::uint8_t>(c), attr};
}

// A screen like the program's record form: shaded background, a frame, labels and fields.
Screen formScreen() {
    Screen screen;
    screen.fill(1, 25, Cell{0xB2, makeAttr(7, 0)});
    write(screen, 1, 20, "K    A    R    T    O    L    I    N    O "_cp, makeAttr(15, 0));
    write(screen, 2, 1, "█│ Datei │████████████████████│ Hilfsprogramme │"_cp, makeAttr(7, 0));
    for (int row = 4; row <= 20; ++row) write(screen, row, 5, std::string(60, ' '), makeAttr(7, 0));
    const char* labels[] = {"Vorname", "Name",    "Straße", "PLZ",
                            "Ort",     "Telefon", "Telex",  "Telefax"};
    int row = 5;
    for (const char* label : labels) {
        write(screen, row, 7, cp437::fromUtf8(label), makeAttr(7, 0));
        write(screen, row, 20, std::string(15, ' '), makeAttr(0, 7));
        row += 2;
    }
    return screen;
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "C.UTF-8");
    setenv("TERM", argc > 1 ? argv[1] : "xterm-256color", 1);

    int master = -1, slave = -1;
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
        std::perror("openpty");
        return 1;
    }
    MasterReader reader(master);
    std::FILE* in = fdopen(slave, "r");
    std::FILE* out = fdopen(dup(slave), "w");

    std::size_t full = 0, field = 0, fieldWithCursor = 0, unchanged = 0;
    {
        CursesTerminal terminal(in, out);
        Screen screen = formScreen();
        terminal.present(screen);
        full = reader.settle();

        write(screen, 5, 20, "Hans-Peter Mayr", makeAttr(0, 7));
        terminal.present(screen);
        field = reader.settle();

        // Typing: the field changes again and the visible cursor stands behind it.
        write(screen, 7, 20, "Mustermann-Lenz", makeAttr(0, 7));
        screen.cursor() = CursorState{7, 35, true, 7, 8};
        terminal.present(screen);
        fieldWithCursor = reader.settle();

        terminal.present(screen);
        unchanged = reader.settle();
    }
    reader.settle();

    std::printf("TERM=%s\n", std::getenv("TERM"));
    std::printf("full screen:                     %zu bytes\n", full);
    std::printf("one 15-cell field changed:       %zu bytes (goal < 60)\n", field);
    std::printf("field changed, cursor shown:     %zu bytes\n", fieldWithCursor);
    std::printf("unchanged screen presented:      %zu bytes\n", unchanged);
    std::fclose(in);
    std::fclose(out);
    close(master);
    return field < 60 ? 0 : 1;
}
