// What the three tools share on their command line: messages with the tool's name, exit
// statuses, and an output that is either standard output or the file named with -o.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/OutputFile.h"

namespace kartolino::tools {

// Exit statuses of the tools.
namespace exitStatus {
inline constexpr int ok = 0;
inline constexpr int failed = 1;     // bad input or a file that cannot be read or written
inline constexpr int usage = 2;      // bad command line
inline constexpr int fileInUse = 3;  // a running KARTOLINO holds the address file
}  // namespace exitStatus

// A failure that ends a tool with a message and an exit status.
struct ToolError : std::runtime_error {
    ToolError(int code, const std::string& what) : std::runtime_error(what), status(code) {}
    int status;
};

// A tool's name and its usage, in English as the source has it (marked for the catalogue with
// N_); made first thing in main, it chooses the language of the messages.
struct Program {
    Program(std::string_view name, const char* usage) noexcept;

    std::string_view name;
    const char* usage;

    void warn(std::string_view message) const;  // "name: message" on standard error
    int fail(std::string_view message, int status = exitStatus::failed) const;
    // The usage in the user's language on standard error, after the message: exit status 2.
    [[noreturn]] void usageError(std::string_view message) const;
    // A whole number from `low` to `high`, else a usage error naming the option.
    int number(const char* text, std::string_view option, int low, int high) const;
    // --help: the usage on standard output; --version: "kartolino-import (KARTOLINO) 1.0" and
    // the copyright and licence below it, as GNU programs print them. Both give the exit
    // status 0.
    int help() const;
    int version() const;
};

// Buffered output to standard output or to the file named with -o, written as the platform's
// OutputFile writes it (a file replaced only whole, a device or FIFO straight); error() is the
// message that a failure ends the tool with.
class ToolOutput {
  public:
    explicit ToolOutput(std::string name);  // empty: standard output
    ToolOutput(const ToolOutput&) = delete;
    ToolOutput& operator=(const ToolOutput&) = delete;

    bool open();
    bool write(std::string_view bytes);
    bool commit();
    void discard() noexcept;
    const std::string& error() const noexcept { return error_; }

  private:
    bool flush();
    bool fail();

    std::string name_;
    OutputFile file_;
    std::string buffer_;
    std::string error_;
};

}  // namespace kartolino::tools
