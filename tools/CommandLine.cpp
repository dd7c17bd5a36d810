#include "tools/CommandLine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace kartolino::tools {

namespace {
constexpr std::size_t bufferSize = 1 << 16;
}

void Program::warn(std::string_view message) const {
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(name.size()), name.data(),
                 static_cast<int>(message.size()), message.data());
}

int Program::fail(std::string_view message, int status) const {
    warn(message);
    return status;
}

void Program::usageError(std::string_view message) const {
    if (!message.empty()) warn(message);
    std::fputs(std::string(usage).c_str(), stderr);
    std::exit(exitStatus::usage);
}

int Program::number(const char* text, std::string_view option, int low, int high) const {
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < low || value > high) {
        usageError(std::string(option) + " takes a number from " + std::to_string(low) + " to " +
                   std::to_string(high));
    }
    return static_cast<int>(value);
}

OutputFile::OutputFile(std::string name) : name_(std::move(name)) {
    buffer_.reserve(bufferSize);
}

OutputFile::~OutputFile() {
    discard();
}

bool OutputFile::open() {
    if (name_.empty()) {
        fd_ = STDOUT_FILENO;
        return true;
    }
    std::filesystem::path path(name_);
    std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    temporary_ = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    fd_ = ::mkstemp(temporary_.data());
    if (fd_ < 0) {
        temporary_.clear();
        return fail(name_);
    }
    // mkstemp makes the file private; the finished file gets the usual permissions.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, 0666 & ~mask);
    return true;
}

bool OutputFile::write(std::string_view bytes) {
    if (fd_ < 0) return false;
    if (buffer_.size() + bytes.size() > bufferSize && !flush()) return false;
    if (bytes.size() >= bufferSize) {
        buffer_ = bytes;  // written at once below
        return flush();
    }
    buffer_ += bytes;
    return true;
}

bool OutputFile::flush() {
    std::size_t done = 0;
    while (done < buffer_.size()) {
        ssize_t put = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            return fail(name_.empty() ? "standard output" : name_);
        }
        done += static_cast<std::size_t>(put);
    }
    buffer_.clear();
    return true;
}

bool OutputFile::commit() {
    if (fd_ < 0 || !flush()) return false;
    if (temporary_.empty()) return true;
    if (::fsync(fd_) != 0 || ::close(fd_) != 0) {
        fd_ = -1;
        return fail(name_);
    }
    fd_ = -1;
    if (::rename(temporary_.c_str(), name_.c_str()) != 0) return fail(name_);
    temporary_.clear();
    return true;
}

void OutputFile::discard() noexcept {
    if (!temporary_.empty()) {
        if (fd_ >= 0) ::close(fd_);
        ::unlink(temporary_.c_str());
        temporary_.clear();
        fd_ = -1;
    }
    buffer_.clear();
}

bool OutputFile::fail(const std::string& what) {
    if (error_.empty()) error_ = what + ": " + std::strerror(errno);
    return false;
}

}  // namespace kartolino::tools
