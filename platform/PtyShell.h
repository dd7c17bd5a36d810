// The command interpreter on a pseudo-terminal of 80 x 25: what the command writes goes into
// the console as text, the user's keys go to the command.
#pragma once

#include <string>
#include <string_view>

#include "platform/Shell.h"

namespace kartolino {

// The folder of the helper commands, found from where the program's executable lies, so that a
// moved or unpacked installation still finds its own: "helpers" beside the executable (the
// build tree), else "libexec/kartolino" beside its "bin" folder (an installation); "" where
// neither exists. No path is fixed at build time.
std::string helperFolderFor(const std::string& executable);
std::string helperFolderOfThisProgram();

class PtyShell : public Shell {
  public:
    explicit PtyShell(std::string helperFolder = helperFolderOfThisProgram())
        : helperFolder_(std::move(helperFolder)) {}
    // COMSPEC set: that interpreter with "/C" and the command line. Unset: /bin/sh -c, with the
    // helper folder first on PATH; the shell expands no wildcards.
    void runShellCommand(Console& console, std::string_view commandLine) override;

  private:
    std::string helperFolder_;
};

}  // namespace kartolino
