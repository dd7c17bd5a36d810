#include "tools/CommandLine.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "tools/Translation.h"

namespace kartolino::tools {

namespace {
constexpr std::size_t bufferSize = 1 << 16;
}

Program::Program(std::string_view toolName, const char* usageText) noexcept
    : name(toolName), usage(usageText) {
    chooseLanguage();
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
    std::fputs(_(usage), stderr);
    std::exit(exitStatus::usage);
}

int Program::help() const {
    std::fputs(_(usage), stdout);
    return exitStatus::ok;
}

int Program::version() const {
    std::printf("%.*s (KARTOLINO) %s\n", static_cast<int>(name.size()), name.data(),
                KARTOLINO_VERSION);
    std::fputs("Copyright (C) 2026 KARTOLINO-Team\n", stdout);
    std::fputs(_("License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>\n"
                 "This is free software: you are free to change and redistribute it.\n"
                 "There is NO WARRANTY, to the extent permitted by law.\n"),
               stdout);
    return exitStatus::ok;
}

int Program::number(const char* text, std::string_view option, int low, int high) const {
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < low || value > high) {
        usageError(formatted(_("%.*s takes a number from %d to %d"),
                             static_cast<int>(option.size()), option.data(), low, high));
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
    const std::string name = name_.empty() ? _("standard output") : name_;
    if (file_.error() != 0) {
        error_ = name + ": " + std::strerror(file_.error());
        return false;
    }
    using Kind = OutputFile::Kind;
    const char* message =
        N_("%s is neither a file nor a device: the output goes to a file, a FIFO or a character "
           "device");
    switch (file_.kind()) {
        case Kind::folder:
            message = N_("%s is a folder: the output goes to a file, a FIFO or a character device");
            break;
        case Kind::socket:
            message = N_("%s is a socket: the output goes to a file, a FIFO or a character device");
            break;
        case Kind::blockDevice:
            message = N_(
                "%s is a block device (a disk): the output goes to a file, a FIFO or a character "
                "device");
            break;
        default:
            break;
    }
    error_ = formatted(_(message), name.c_str());
    return false;
}

}  // namespace kartolino::tools
