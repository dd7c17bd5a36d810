// Running a command line through the system's command interpreter.
#pragma once

#include <string_view>

namespace kartolino {

class Console;

class Shell {
  public:
    virtual ~Shell() = default;
    // Runs the command and waits for its end; its exit status is ignored. What the command
    // writes stays on the console; the user's keys reach it while it runs. Longer than 124
    // characters or cannot start: 5 (7 when memory is short).
    virtual void runShellCommand(Console& console, std::string_view commandLine) = 0;
};

}  // namespace kartolino
