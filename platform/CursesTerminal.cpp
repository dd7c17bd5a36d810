#include "platform/CursesTerminal.h"

#define NCURSES_NOMACROS  // curses' macros (timeout, clear, move ...) would clash with our names
#include <curses.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ExitRequest.h"
#include "platform/Failure.h"
#include "platform/FrameWriter.h"
#include "platform/KeyInput.h"
#include "platform/LocaleCheck.h"
#include "platform/TerminalSignals.h"
#include "platform/TerminfoCodes.h"

namespace kartolino {

namespace {

using Clock = std::chrono::steady_clock;
using Millis = Terminal::Millis;

constexpr int ctrlZ = 0x1A;

bool isCtrlZ(const KeyEvent& event) {
    return event.kind == KeyEvent::Kind::character && event.code == ctrlZ;
}
// Ctrl+C and Ctrl+Z, which act wherever the program waits.
bool isControlKey(const KeyEvent& event) {
    return event.kind == KeyEvent::Kind::breakKey || isCtrlZ(event);
}

constexpr std::string_view tooSmallNotice =
    "Bitte das Fenster auf mindestens 80 x 25 Zeichen vergrößern";

// The terminal that an uncaught exception must restore before the program aborts.
CursesTerminal::Impl* activeTerminal = nullptr;
std::terminate_handler previousTerminate = nullptr;

int millisUntil(Millis deadline, Millis now) {
    auto left = (deadline - now).count();
    if (left <= 0) return 0;
    return left > 1'000'000'000 ? 1'000'000'000 : static_cast<int>(left);
}

// Characters of UTF-8 text (the bytes that do not continue one).
std::size_t characters(std::string_view utf8) {
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// The notice, word-wrapped to the terminal's width, with the size the terminal has now.
std::vector<std::string> tooSmallLines(int rows, int columns) {
    std::size_t width = columns > 0 ? static_cast<std::size_t>(columns) : 1;
    std::vector<std::string> lines(1);
    std::string_view rest = tooSmallNotice;
    while (!rest.empty()) {
        std::size_t end = rest.find(' ');
        std::string_view word = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (!lines.back().empty() && characters(lines.back()) + 1 + characters(word) > width)
            lines.emplace_back();
        if (!lines.back().empty()) lines.back() += ' ';
        lines.back() += word;
    }
    lines.push_back("(jetzt " + std::to_string(columns) + " x " + std::to_string(rows) + ")");
    return lines;
}

}  // namespace

// Input runs from the terminal's bytes through KeyInput (UTF-8, the key decoder, the Escape
// delay) to the queue of keys that the console takes; output from the console's screen through
// the FrameWriter (what changed since the last frame, one write) to the terminal. Every wait
// polls TerminalSignals' wake pipe beside the terminal and acts on what the signals noted.
class CursesTerminal::Impl {
  public:
    Impl(std::FILE* in, std::FILE* out) : in_(in), out_(out) {}
    ~Impl() { release(); }

    void open();
    void restore() noexcept;  // gives the terminal back; resume() takes it again

    void present(const Screen& screen);
    std::optional<KeyEvent> nextKey(std::optional<Millis> deadline, int alsoWakeOn);
    void sleepUntil(Millis deadline);
    Millis now() const { return std::chrono::duration_cast<Millis>(Clock::now() - start_); }

  private:
    void release() noexcept;
    void handleSignals();
    void readInput();
    void collectKeys();
    void adjustToSize();
    void repaint();
    void draw();
    void suspend(bool askedBySignal);
    void awaitOutside(int fd, short events);
    void resume();
    void send(const std::string& bytes) noexcept;

    std::FILE* in_;
    std::FILE* out_;
    int inFd_ = -1;
    int outFd_ = -1;
    SCREEN* screen_ = nullptr;
    std::optional<TerminalSignals> signals_;
    std::terminate_handler ownTerminate_ = nullptr;
    Clock::time_point start_ = Clock::now();

    KeyInput input_{escapeDelayFrom(std::getenv("ESCDELAY"))};
    std::deque<KeyEvent> keys_;  // decoded and not yet taken

    std::optional<FrameWriter> writer_;
    Screen wanted_;  // the program's screen as last presented
    bool hasWanted_ = false;
    bool tooSmall_ = false;
};

void CursesTerminal::Impl::open() {
    inFd_ = fileno(in_);
    outFd_ = fileno(out_);
    useUtf8Locale();
    checkTerminalType(outFd_);
    signals_.emplace();  // before newterm, so that curses keeps its own handlers out

    screen_ = newterm(nullptr, out_, in_);
    if (screen_ == nullptr) throw std::runtime_error(unknownTerminalMessage());
    set_term(screen_);
    raw();
    noecho();
    nonl();
    keypad(stdscr, FALSE);  // the key decoder reads the sequences; this also sends curses' start
    writer_.emplace(terminfoCodes());

    activeTerminal = this;
    TerminalSignals::setOutsideWait([this](int fd, short events) { awaitOutside(fd, events); });
    previousTerminate = std::set_terminate([] {
        if (activeTerminal != nullptr) activeTerminal->restore();
        if (previousTerminate != nullptr) previousTerminate();
        std::abort();
    });
    ownTerminate_ = std::get_terminate();
    adjustToSize();
}

// One write for the whole of `bytes`, unless the terminal takes only part of it.
void CursesTerminal::Impl::send(const std::string& bytes) noexcept {
    for (std::size_t done = 0; done < bytes.size();) {
        ssize_t n = ::write(outFd_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

void CursesTerminal::Impl::restore() noexcept {
    if (screen_ == nullptr || isendwin()) return;
    if (writer_) send(writer_->release());
    endwin();
}

// Pre: restore() gave the terminal back. Curses' next update sets the modes again and goes back
// to the program's screen; then the frame is drawn anew.
void CursesTerminal::Impl::resume() {
    doupdate();
    adjustToSize();
}

void CursesTerminal::Impl::release() noexcept {
    if (screen_ != nullptr) {
        restore();
        delscreen(screen_);
        screen_ = nullptr;
    }
    if (activeTerminal == this) TerminalSignals::setOutsideWait({});
    signals_.reset();
    if (activeTerminal == this) {
        activeTerminal = nullptr;
        if (std::get_terminate() == ownTerminate_) std::set_terminate(previousTerminate);
    }
}

// Pre: called at every wait. A termination signal ends the program here; a resize repaints.
void CursesTerminal::Impl::handleSignals() {
    signals_->drainWakePipe();
    exitRequest::throwIfPending();
    if (signals_->takeSuspend()) suspend(true);
    if (signals_->takeRepaint()) {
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
    writer_->setTerminalSize(LINES, COLS);
    repaint();
}

void CursesTerminal::Impl::repaint() {
    writer_->forget();
    if (tooSmall_)
        send(writer_->notice(tooSmallLines(LINES, COLS)));
    else if (hasWanted_)
        draw();
}

void CursesTerminal::Impl::present(const Screen& screen) {
    wanted_ = screen;
    hasWanted_ = true;
    if (!tooSmall_ && screen_ != nullptr) draw();
}

void CursesTerminal::Impl::draw() {
    send(writer_->frame(wanted_));
}

void CursesTerminal::Impl::suspend(bool askedBySignal) {
    restore();
    signals_->stopUntilContinued(askedBySignal);
    resume();
}

// Pre: poll() found the terminal readable or hung up. The front-end reads the bytes itself
// rather than through get_wch: after a byte that is not UTF-8 (a Latin-1 terminal's "ä"),
// get_wch swallows everything typed after it in the same burst, where this reader beeps once
// and keeps the rest. A closed terminal ends the program like a hang-up.
void CursesTerminal::Impl::readInput() {
    char buffer[256];
    ssize_t count = ::read(inFd_, buffer, sizeof buffer);
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (count <= 0) {
        exitRequest::note(SIGHUP);  // noted, so that a print command waited for is ended too
        exitRequest::throwIfPending();
    }
    input_.add(std::string_view(buffer, static_cast<std::size_t>(count)), now());
    collectKeys();
}

// Keys typed while the notice asks for a larger terminal would act on a screen the user cannot
// see: they are dropped with a beep. Ctrl+C and Ctrl+Z keep working.
void CursesTerminal::Impl::collectKeys() {
    while (auto event = input_.take()) {
        if (tooSmall_ && !isControlKey(*event))
            ::beep();
        else
            keys_.push_back(*event);
    }
}

std::optional<KeyEvent> CursesTerminal::Impl::nextKey(std::optional<Millis> deadline,
                                                      int alsoWakeOn) {
    for (;;) {
        handleSignals();
        if (!keys_.empty()) {
            KeyEvent event = keys_.front();
            keys_.pop_front();
            if (isCtrlZ(event)) {
                suspend(false);
                continue;
            }
            return event;
        }
        Millis start = now();
        if (input_.waiting() && start >= input_.escapeDeadline()) {
            // The rest of a sequence may have arrived while the program did not read (during
            // a pause): only when nothing waits did the Escape delay really pass.
            pollfd input{inFd_, POLLIN, 0};
            if (::poll(&input, 1, 0) > 0) {
                readInput();
            } else {
                input_.timeout();
                collectKeys();
            }
            continue;
        }
        // Block for ever, unless a sequence is incomplete or the caller gave a deadline.
        int wait = -1;
        if (input_.waiting()) wait = millisUntil(input_.escapeDeadline(), start);
        if (deadline) {
            int untilDeadline = millisUntil(*deadline, start);
            wait = wait < 0 ? untilDeadline : std::min(wait, untilDeadline);
        }
        std::array<pollfd, 3> fds = {pollfd{inFd_, POLLIN, 0},
                                     pollfd{signals_->wakeFd(), POLLIN, 0},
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
            !(input_.waiting() && now() >= input_.escapeDeadline()))
            return std::nullopt;
    }
}

void CursesTerminal::Impl::sleepUntil(Millis deadline) {
    // Keys stay queued in the terminal, except while the terminal is too small: those are
    // dropped as they come. A resize repaints.
    for (;;) {
        handleSignals();
        Millis start = now();
        if (start >= deadline) return;
        std::array<pollfd, 2> fds = {pollfd{signals_->wakeFd(), POLLIN, 0},
                                     pollfd{inFd_, POLLIN, 0}};
        ::poll(fds.data(), tooSmall_ ? 2 : 1, millisUntil(deadline, start));
        if (tooSmall_ && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) readInput();
    }
}

// A wait of the platform outside the key waits (a print command's full pipe, its end): Ctrl+C
// typed meanwhile ends the program as a SIGINT does, Ctrl+Z and SIGTSTP suspend it, a resize
// repaints, and the other keys stay queued for the next key wait.
void CursesTerminal::Impl::awaitOutside(int fd, short events) {
    for (;;) {
        handleSignals();
        for (auto at = std::find_if(keys_.begin(), keys_.end(), isControlKey); at != keys_.end();
             at = std::find_if(keys_.begin(), keys_.end(), isControlKey)) {
            if (at->kind == KeyEvent::Kind::breakKey) {
                exitRequest::note(SIGINT);  // the caller ends its command on the way out
                exitRequest::throwIfPending();
            }
            keys_.erase(at);
            suspend(false);
        }
        std::array<pollfd, 3> fds = {pollfd{fd, events, 0}, pollfd{inFd_, POLLIN, 0},
                                     pollfd{signals_->wakeFd(), POLLIN, 0}};
        int wait = input_.waiting() ? millisUntil(input_.escapeDeadline(), now()) : -1;
        int ready = ::poll(fds.data(), fds.size(), wait);
        if (ready < 0 && errno != EINTR)
            throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
        if (ready == 0 && input_.waiting()) {
            input_.timeout();
            collectKeys();
        }
        if (ready > 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) readInput();
        if (ready > 0 && fds[0].revents) return;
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
