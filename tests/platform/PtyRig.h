// A pseudo-terminal for tests of the real front-end: the front-end takes its far end as its
// terminal; the test types keys into the near end, resizes it, and a thread reads and drops what
// the front-end shows (the writes themselves are counted with WriteRecorder). TERM and ESCDELAY
// are set for the test's duration.
#pragma once

#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace kartolino::test {

// Sets an environment variable for a scope (unsets it for nullptr) and puts the old value back.
class ScopedEnvironment {
  public:
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value != nullptr)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnvironment() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

class PtyRig {
  public:
    explicit PtyRig(int rows = 25, int columns = 80, const char* term = "xterm-256color",
                    const char* escapeDelay = nullptr)
        : term_("TERM", term), escapeDelay_("ESCDELAY", escapeDelay) {
        winsize size{};
        size.ws_row = static_cast<unsigned short>(rows);
        size.ws_col = static_cast<unsigned short>(columns);
        if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) std::abort();
        in = ::fdopen(slave_, "r");
        out = ::fdopen(::dup(slave_), "w");
        reader_ = std::thread([this] { drain(); });
    }
    ~PtyRig() {
        stop_ = true;
        reader_.join();
        std::fclose(in);
        std::fclose(out);
        ::close(master_);
    }
    PtyRig(const PtyRig&) = delete;
    PtyRig& operator=(const PtyRig&) = delete;

    int outFd() const { return ::fileno(out); }

    // Bytes as the terminal sends them for typed keys.
    void type(std::string_view bytes) {
        [[maybe_unused]] auto written = ::write(master_, bytes.data(), bytes.size());
    }

    // The terminal gets a new size and tells the program, as a terminal emulator does.
    void resize(int rows, int columns) {
        winsize size{};
        size.ws_row = static_cast<unsigned short>(rows);
        size.ws_col = static_cast<unsigned short>(columns);
        ::ioctl(master_, TIOCSWINSZ, &size);
        std::raise(SIGWINCH);
    }

    std::FILE* in = nullptr;
    std::FILE* out = nullptr;

  private:
    void drain() {
        char buffer[4096];
        while (!stop_) {
            pollfd fd{master_, POLLIN, 0};
            if (::poll(&fd, 1, 10) > 0 && ::read(master_, buffer, sizeof buffer) <= 0) return;
        }
    }

    ScopedEnvironment term_, escapeDelay_;
    int master_ = -1, slave_ = -1;
    std::atomic<bool> stop_{false};
    std::thread reader_;
};

}  // namespace kartolino::test
