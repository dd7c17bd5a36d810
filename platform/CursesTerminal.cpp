#include "platform/CursesTerminal.h"

#define NCURSES_NOMACROS  // curses' macros (timeout, clear, move ...) would clash with our names
#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>
#include <ctime>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Cp437.h"
#include "platform/ExitRequest.h"
#include "platform/Failure.h"
#include "platform/KeyDecoder.h"

namespace kartolino {

CursesStyle cursesStyle(std::uint8_t attribute, bool sixteenColours) noexcept {
    Cell cell{' ', attribute};
    CursesStyle style;
    style.background = cursesColour(cell.background());
    if (sixteenColours) {
        style.foreground = cursesColour(cell.foreground());
    } else {
        style.foreground = cursesColour(cell.foreground() & 7);
        style.bold = (cell.foreground() & 8) != 0;
    }
    style.blink = cell.blinks();
    return style;
}

namespace {

using Clock = std::chrono::steady_clock;
using Millis = Terminal::Millis;

// A lone Escape counts as the Esc key once nothing else has followed it for this long.
constexpr Millis escapeDelay{25};
constexpr int ctrlZ = 0x1A;

constexpr std::wstring_view tooSmallNotice =
    L"Bitte das Fenster auf mindestens 80 x 25 Zeichen vergrößern";

// What the signal handlers leave for the next wait. They only set these and write one byte to
// the wake pipe, which ends a poll().
volatile std::sig_atomic_t pendingRepaint = 0;  // resized, or continued after a stop
volatile std::sig_atomic_t pendingSuspend = 0;
int wakeWriteEnd = -1;

extern "C" void onSignal(int signal) {
    int savedErrno = errno;
    if (signal == SIGWINCH || signal == SIGCONT)
        pendingRepaint = 1;
    else if (signal == SIGTSTP)
        pendingSuspend = 1;
    else
        exitRequest::note(signal);
    if (wakeWriteEnd >= 0) {
        char byte = 0;
        [[maybe_unused]] auto written = ::write(wakeWriteEnd, &byte, 1);
    }
    errno = savedErrno;
}

constexpr std::array<int, 6> handledSignals = {SIGWINCH, SIGCONT, SIGTSTP, SIGTERM, SIGHUP, SIGINT};

// The terminal that an uncaught exception must restore before the program aborts.
CursesTerminal::Impl* activeTerminal = nullptr;
std::terminate_handler previousTerminate = nullptr;

// Assembles the UTF-8 bytes that the terminal sends into characters. A byte that cannot be
// part of a character gives U+FFFD and the bytes after it count on their own.
class Utf8Reader {
  public:
    template <typename Sink>
    void add(unsigned char byte, Sink&& sink) {
        if (missing_ > 0 && (byte & 0xC0) == 0x80) {
            code_ = (code_ << 6) | (byte & 0x3F);
            if (--missing_ == 0) sink(code_);
            return;
        }
        if (missing_ > 0) {
            missing_ = 0;
            sink(U'\uFFFD');
        }
        if (byte < 0x80) {
            sink(byte);
        } else if ((byte & 0xE0) == 0xC0) {
            code_ = byte & 0x1F;
            missing_ = 1;
        } else if ((byte & 0xF0) == 0xE0) {
            code_ = byte & 0x0F;
            missing_ = 2;
        } else if ((byte & 0xF8) == 0xF0) {
            code_ = byte & 0x07;
            missing_ = 3;
        } else {
            sink(U'\uFFFD');
        }
    }

  private:
    char32_t code_ = 0;
    int missing_ = 0;
};

int millisUntil(Millis deadline, Millis now) {
    auto left = (deadline - now).count();
    if (left <= 0) return 0;
    return left > 1'000'000'000 ? 1'000'000'000 : static_cast<int>(left);
}

// The string of a terminfo capability, or "" where the terminal has none.
std::string capability(const char* name, int parameter = -1) {
    char* text = tigetstr(name);
    if (text == nullptr || text == reinterpret_cast<char*>(-1)) return {};
    if (parameter < 0) return text;
    char* filled = tiparm(text, parameter);
    return filled != nullptr ? filled : std::string();
}

}  // namespace

class CursesTerminal::Impl {
  public:
    Impl(std::FILE* in, std::FILE* out) : in_(in), out_(out) {}
    ~Impl() { release(); }

    void open();
    void restore() noexcept;  // gives the terminal back; a later update takes it again

    void present(const Screen& screen);
    std::optional<KeyEvent> nextKey(std::optional<Millis> deadline, int alsoWakeOn);
    void sleepUntil(Millis deadline);
    Millis now() const { return std::chrono::duration_cast<Millis>(Clock::now() - start_); }

  private:
    enum class ColourMode { none, eight, sixteen };

    void release() noexcept;
    void setUpColours();
    void handleSignals();
    void readInput();
    void adjustToSize();
    void repaint();
    void draw();
    void showNotice();
    void setCursor(const CursorState& cursor);
    void suspend();
    void send(const std::string& bytes);
    void drainWakePipe() noexcept;

    std::FILE* in_;
    std::FILE* out_;
    int inFd_ = -1;
    int outFd_ = -1;
    SCREEN* screen_ = nullptr;
    std::array<int, 2> wakePipe_{-1, -1};
    std::array<struct sigaction, handledSignals.size()> oldActions_{};
    bool signalsInstalled_ = false;
    std::terminate_handler ownTerminate_ = nullptr;
    Clock::time_point start_ = Clock::now();

    KeyDecoder decoder_;
    Millis escapeDeadline_{0};

    // How each attribute byte is drawn, and the glyph of each code page 437 byte.
    std::array<attr_t, 256> attributes_{};
    std::array<short, 256> pairs_{};
    std::array<wchar_t, 256> glyphs_{};

    Screen wanted_;  // the program's screen as last presented
    bool hasWanted_ = false;
    Screen shown_;  // what the terminal shows (valid while shownValid_)
    bool shownValid_ = false;
    bool tooSmall_ = false;
    int cursorVisibility_ = -1;    // as last set with curs_set, -1 unknown
    std::string underlineCursor_;  // DECSCUSR steady underline, where the terminal has it
    std::string blockCursor_;
    std::string defaultCursor_;
    Utf8Reader utf8_;
    const std::string* cursorShape_ = nullptr;  // last sent
    bool shapeSent_ = false;  // a shape was sent: the terminal's own comes back at the end
};

void CursesTerminal::Impl::open() {
    inFd_ = fileno(in_);
    outFd_ = fileno(out_);
    // Without a configured locale the terminal is still most likely UTF-8; the glyphs need a
    // UTF-8 character type, and an explicitly configured other one is respected.
    if (std::string_view(nl_langinfo(CODESET)) == "ANSI_X3.4-1968")
        std::setlocale(LC_CTYPE, "C.UTF-8");

    if (pipe2(wakePipe_.data(), O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    wakeWriteEnd = wakePipe_[1];
    pendingRepaint = 0;
    pendingSuspend = 0;
    // Installed before newterm, so that curses keeps its own handlers out.
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < handledSignals.size(); ++i)
        sigaction(handledSignals[i], &action, &oldActions_[i]);
    signalsInstalled_ = true;

    screen_ = newterm(nullptr, out_, in_);
    if (screen_ == nullptr) {
        const char* term = std::getenv("TERM");
        throw std::runtime_error(std::string("Terminal \"") + (term ? term : "") +
                                 "\" ist unbekannt");
    }
    set_term(screen_);
    raw();
    noecho();
    nonl();
    keypad(stdscr, FALSE);  // the key decoder reads the sequences
    intrflush(stdscr, FALSE);
    typeahead(-1);  // an update is never cut short by waiting keys
    leaveok(stdscr, TRUE);
    setUpColours();
    for (std::size_t b = 0; b < glyphs_.size(); ++b)
        glyphs_[b] = b == 0 ? L' ' : static_cast<wchar_t>(cp437::codePointOf(b));

    underlineCursor_ = capability("Ss", 4);
    blockCursor_ = capability("Ss", 2);
    defaultCursor_ = capability("Se");
    if (defaultCursor_.empty()) defaultCursor_ = capability("Ss", 0);

    activeTerminal = this;
    previousTerminate = std::set_terminate([] {
        if (activeTerminal != nullptr) activeTerminal->restore();
        if (previousTerminate != nullptr) previousTerminate();
        std::abort();
    });
    ownTerminate_ = std::get_terminate();
    adjustToSize();
}

void CursesTerminal::Impl::setUpColours() {
    ColourMode mode = ColourMode::none;
    if (has_colors() && start_color() == OK) {
        if (COLORS >= 16 && COLOR_PAIRS >= 128)
            mode = ColourMode::sixteen;
        else if (COLORS >= 8 && COLOR_PAIRS >= 64)
            mode = ColourMode::eight;
    }
    int foregrounds = mode == ColourMode::sixteen ? 16 : 8;
    int combinations = foregrounds * 8;
    // Pair 0 then stands for the terminal's own colours, which curses need not set again after
    // each update.
    if (mode != ColourMode::none && COLOR_PAIRS > combinations) use_default_colors();
    // Light grey on black is pair 0 where the terminal has no pair to spare (the Linux console
    // has 64), and black on black takes the number that leaves free. Elsewhere pair 0 stays
    // out: it shows the terminal's own default colours.
    constexpr int lightGreyOnBlack = 7;
    auto pairOf = [&](int combination) {
        if (COLOR_PAIRS > combinations) return combination + 1;
        if (combination == lightGreyOnBlack) return 0;
        return combination == 0 ? lightGreyOnBlack : combination;
    };
    for (int a = 0; a < 256; ++a) {
        auto attribute = static_cast<std::uint8_t>(a);
        Cell cell{' ', attribute};
        if (mode == ColourMode::none) {
            attributes_[a] = (cell.background() != 0 ? A_REVERSE : A_NORMAL) |
                             (cell.foreground() & 8 ? A_BOLD : A_NORMAL) |
                             (cell.blinks() ? A_BLINK : A_NORMAL);
            pairs_[a] = 0;
            continue;
        }
        CursesStyle style = cursesStyle(attribute, mode == ColourMode::sixteen);
        int foreground = mode == ColourMode::sixteen ? cell.foreground() : cell.foreground() & 7;
        int pair = pairOf(cell.background() * foregrounds + foreground);
        if (pair != 0)
            init_pair(static_cast<short>(pair), static_cast<short>(style.foreground),
                      static_cast<short>(style.background));
        pairs_[a] = static_cast<short>(pair);
        attributes_[a] = (style.bold ? A_BOLD : A_NORMAL) | (style.blink ? A_BLINK : A_NORMAL);
    }
}

void CursesTerminal::Impl::send(const std::string& bytes) {
    if (bytes.empty()) return;
    std::fflush(out_);
    for (std::size_t done = 0; done < bytes.size();) {
        ssize_t n = ::write(outFd_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

void CursesTerminal::Impl::restore() noexcept {
    if (screen_ == nullptr || isendwin()) return;
    endwin();
    if (shapeSent_) send(defaultCursor_);
    shapeSent_ = false;
    cursorShape_ = nullptr;
    cursorVisibility_ = -1;
}

void CursesTerminal::Impl::release() noexcept {
    if (screen_ != nullptr) {
        restore();
        delscreen(screen_);
        screen_ = nullptr;
    }
    if (signalsInstalled_) {
        for (std::size_t i = 0; i < handledSignals.size(); ++i)
            sigaction(handledSignals[i], &oldActions_[i], nullptr);
        signalsInstalled_ = false;
    }
    if (activeTerminal == this) {
        activeTerminal = nullptr;
        if (std::get_terminate() == ownTerminate_) std::set_terminate(previousTerminate);
    }
    wakeWriteEnd = -1;
    for (int& fd : wakePipe_) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

void CursesTerminal::Impl::drainWakePipe() noexcept {
    char buffer[64];
    while (::read(wakePipe_[0], buffer, sizeof buffer) > 0) {
    }
}

// Pre: called at every wait. A termination signal ends the program here; a resize repaints.
void CursesTerminal::Impl::handleSignals() {
    drainWakePipe();
    exitRequest::throwIfPending();
    if (pendingSuspend) {
        pendingSuspend = 0;
        suspend();
    }
    if (pendingRepaint) {
        pendingRepaint = 0;
        if (!isendwin()) reset_prog_mode();  // a shell may have changed the modes meanwhile
        adjustToSize();
    }
}

// Takes the terminal's size as the kernel knows it and repaints for it.
void CursesTerminal::Impl::adjustToSize() {
    winsize size{};
    if (ioctl(outFd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
        resize_term(size.ws_row, size.ws_col);
    tooSmall_ = LINES < screenRows || COLS < screenColumns;
    repaint();
}

void CursesTerminal::Impl::repaint() {
    cursorShape_ = nullptr;  // a resumed or resized terminal may have lost it
    werase(stdscr);
    clearok(curscr, TRUE);
    shownValid_ = false;
    if (tooSmall_)
        showNotice();
    else if (hasWanted_)
        draw();
}

// The notice, word-wrapped to the terminal's width, with the size it has now.
void CursesTerminal::Impl::showNotice() {
    std::wstring size = L"(jetzt " + std::to_wstring(COLS) + L" x " + std::to_wstring(LINES) + L")";
    std::vector<std::wstring> lines(1);
    std::size_t width = COLS > 0 ? static_cast<std::size_t>(COLS) : 1;
    std::wstring_view rest = tooSmallNotice;
    while (!rest.empty()) {
        std::size_t end = rest.find(L' ');
        std::wstring_view word = rest.substr(0, end);
        rest = end == std::wstring_view::npos ? std::wstring_view() : rest.substr(end + 1);
        if (!lines.back().empty() && lines.back().size() + 1 + word.size() > width)
            lines.emplace_back();
        if (!lines.back().empty()) lines.back() += L' ';
        lines.back() += word;
    }
    lines.push_back(size);
    for (std::size_t i = 0; i < lines.size() && static_cast<int>(i) < LINES; ++i)
        mvwaddnwstr(stdscr, static_cast<int>(i), 0, lines[i].c_str(), static_cast<int>(width));
    if (cursorVisibility_ != 0) curs_set(0);
    cursorVisibility_ = 0;
    leaveok(stdscr, TRUE);
    wnoutrefresh(stdscr);
    doupdate();
}

void CursesTerminal::Impl::present(const Screen& screen) {
    wanted_ = screen;
    hasWanted_ = true;
    if (!tooSmall_ && screen_ != nullptr) draw();
}

// Sends the cells that differ from what the terminal shows, then the cursor.
void CursesTerminal::Impl::draw() {
    bool changed = !shownValid_ || wanted_.cursor() != shown_.cursor();
    std::array<cchar_t, screenColumns> run{};
    for (int row = 1; row <= screenRows; ++row) {
        for (int column = 1; column <= screenColumns;) {
            if (shownValid_ && wanted_.cellAt(row, column) == shown_.cellAt(row, column)) {
                ++column;
                continue;
            }
            int first = column;
            int length = 0;
            while (column <= screenColumns &&
                   (!shownValid_ || wanted_.cellAt(row, column) != shown_.cellAt(row, column))) {
                const Cell& cell = wanted_.cellAt(row, column);
                wchar_t text[2] = {glyphs_[cell.ch], L'\0'};
                setcchar(&run[length++], text, attributes_[cell.attr], pairs_[cell.attr], nullptr);
                ++column;
            }
            // The _wchnstr form neither moves the cursor nor wraps, also in column 80 of row 25.
            mvwadd_wchnstr(stdscr, row - 1, first - 1, run.data(), length);
            changed = true;
        }
    }
    if (!changed) return;
    shown_ = wanted_;
    shownValid_ = true;
    setCursor(wanted_.cursor());
}

void CursesTerminal::Impl::setCursor(const CursorState& cursor) {
    if (!cursor.visible && cursorVisibility_ != 0) {
        curs_set(0);  // hidden before the update, so that it does not flicker along
        cursorVisibility_ = 0;
    }
    leaveok(stdscr, cursor.visible ? FALSE : TRUE);
    if (cursor.visible) wmove(stdscr, cursor.row - 1, cursor.column - 1);
    wnoutrefresh(stdscr);
    doupdate();
    if (!cursor.visible) return;
    if (cursorVisibility_ != 1) {
        curs_set(1);
        cursorVisibility_ = 1;
    }
    // Scan lines 7 to 8 of the eight-line cell are the underline; one reaching higher is a block.
    const std::string* shape = cursor.startLine >= 5 ? &underlineCursor_ : &blockCursor_;
    if (shape != cursorShape_) {
        send(*shape);
        cursorShape_ = shape;
        shapeSent_ = true;
    }
}

void CursesTerminal::Impl::suspend() {
    restore();
    struct sigaction defaultAction = {};
    struct sigaction previous = {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    sigaction(SIGTSTP, &defaultAction, &previous);
    // The whole process group stops, as for a Ctrl+Z in a cooked terminal: a script that
    // started the program stops with it, and its shell sees the job stopped.
    ::kill(0, SIGTSTP);  // stops here until the shell resumes the program
    sigaction(SIGTSTP, &previous, nullptr);
    pendingRepaint = 0;  // the SIGCONT of this resumption: repainted here
    adjustToSize();      // the first update after endwin takes the terminal again
}

// Pre: poll() found the terminal readable or hung up. The front-end reads the bytes itself
// rather than through get_wch: after a byte that is not UTF-8 (a Latin-1 terminal's "ä"),
// get_wch swallows everything typed after it in the same burst, where this reader beeps once
// and keeps the rest. A closed terminal ends the program like a hang-up.
void CursesTerminal::Impl::readInput() {
    unsigned char buffer[256];
    ssize_t count = ::read(inFd_, buffer, sizeof buffer);
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (count <= 0) throw ProgramExit{128 + SIGHUP, ""};
    for (ssize_t i = 0; i < count; ++i)
        utf8_.add(buffer[i], [this](char32_t c) { decoder_.add(c); });
    if (decoder_.waiting()) escapeDeadline_ = now() + escapeDelay;
}

std::optional<KeyEvent> CursesTerminal::Impl::nextKey(std::optional<Millis> deadline,
                                                      int alsoWakeOn) {
    for (;;) {
        handleSignals();
        if (auto event = decoder_.take()) {
            if (event->kind == KeyEvent::Kind::character && event->code == ctrlZ) {
                suspend();
                continue;
            }
            return event;
        }
        Millis start = now();
        if (decoder_.waiting() && start >= escapeDeadline_) {
            // The rest of a sequence may have arrived while the program did not read (during
            // a pause): only when nothing waits did the Escape delay really pass.
            pollfd input{inFd_, POLLIN, 0};
            if (::poll(&input, 1, 0) > 0)
                readInput();
            else
                decoder_.timeout();
            continue;
        }
        // Block for ever, unless a sequence is incomplete or the caller gave a deadline.
        int wait = -1;
        if (decoder_.waiting()) wait = millisUntil(escapeDeadline_, start);
        if (deadline) {
            int untilDeadline = millisUntil(*deadline, start);
            wait = wait < 0 ? untilDeadline : std::min(wait, untilDeadline);
        }
        std::array<pollfd, 3> fds = {pollfd{inFd_, POLLIN, 0}, pollfd{wakePipe_[0], POLLIN, 0},
                                     pollfd{alsoWakeOn, POLLIN, 0}};
        int ready = ::poll(fds.data(), alsoWakeOn >= 0 ? 3 : 2, wait);
        if (ready < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) readInput();
        if (fds[1].revents) continue;  // a signal: handled at the top
        if (alsoWakeOn >= 0 && fds[2].revents) return std::nullopt;
        // At the deadline an incomplete sequence stays for a later read, unless its Escape
        // delay has passed as well: then it is completed first.
        if (ready == 0 && deadline && now() >= *deadline &&
            !(decoder_.waiting() && now() >= escapeDeadline_))
            return std::nullopt;
    }
}

void CursesTerminal::Impl::sleepUntil(Millis deadline) {
    // Only the wake pipe is watched: keys stay queued in the terminal, a resize repaints.
    for (;;) {
        handleSignals();
        Millis start = now();
        if (start >= deadline) return;
        pollfd fd{wakePipe_[0], POLLIN, 0};
        ::poll(&fd, 1, millisUntil(deadline, start));
    }
}

CursesTerminal::CursesTerminal() : CursesTerminal(stdin, stdout) {}

CursesTerminal::CursesTerminal(std::FILE* in, std::FILE* out)
    : impl_(std::make_unique<Impl>(in, out)) {
    impl_->open();  // on failure impl_ is destroyed and undoes what was set up
}

CursesTerminal::~CursesTerminal() = default;

void CursesTerminal::present(const Screen& screen) {
    impl_->present(screen);
}

std::optional<KeyEvent> CursesTerminal::nextKey(std::optional<Millis> deadline, int alsoWakeOn) {
    return impl_->nextKey(deadline, alsoWakeOn);
}

void CursesTerminal::sleepUntil(Millis deadline) {
    impl_->sleepUntil(deadline);
}

Terminal::Millis CursesTerminal::now() {
    return impl_->now();
}

LocalTime CursesTerminal::localTime() {
    auto clock = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(clock);
    std::tm local{};
    localtime_r(&seconds, &local);
    double fraction =
        std::chrono::duration<double>(clock - std::chrono::system_clock::from_time_t(seconds))
            .count();
    if (fraction < 0 || fraction >= 1) fraction = 0;
    LocalTime result;
    result.year = local.tm_year + 1900;
    result.month = local.tm_mon + 1;
    result.day = local.tm_mday;
    result.secondsSinceMidnight =
        local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec + fraction;
    return result;
}

void CursesTerminal::beep() {
    ::beep();
}

}  // namespace kartolino
