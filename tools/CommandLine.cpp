#include "tools/CommandLine.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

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

ToolOutput::ToolOutput(std::string name) : name_(name), file_(std::move(name)) {
    buffer_.reserve(bufferSize);
}

bool ToolOutput::open() {
    return file_.open() || fail();
}

bool ToolOutput::write(std::string_view bytes) {
    if (buffer_.size() + bytes.size() > bufferSize && !flush()) return false;
    if (bytes.size() >= bufferSize) return file_.write(bytes) || fail();
    buffer_ += bytes;
    return true;
}

bool ToolOutput::flush() {
    if (!file_.write(buffer_)) return fail();
    buffer_.clear();
    return true;
}

bool ToolOutput::commit() {
    return (flush() && file_.commit()) || fail();
}

void ToolOutput::discard() noexcept {
    file_.discard();
    buffer_.clear();
}

// The message for what the output is, or for the first call that failed.
bool ToolOutput::fail() {
    if (!error_.empty()) return false;
    const std::string name = name_.empty() ? "standard output" : name_;
    if (file_.error() != 0) {
        error_ = name + ": " + std::strerror(file_.error());
        return false;
    }
    using Kind = OutputFile::Kind;
    const char* what = "neither a file nor a device";
    switch (file_.kind()) {
        case Kind::folder:
            what = "a folder";
            break;
        case Kind::socket:
            what = "a socket";
            break;
        case Kind::blockDevice:
            what = "a block device (a disk)";
            break;
        default:
            break;
    }
    error_ = name + " is " + what + ": the output goes to a file, a FIFO or a character device";
    return false;
}

}  // namespace kartolino::tools
