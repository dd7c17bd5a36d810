// The command interpreter on a pseudo-terminal of 80 x 25: what the command writes goes into
// the console as text, the user's keys go to the command.
#pragma once

#include <string>
#include <string_view>

#include "platform/Cp437.h"
#include "platform/Shell.h"
#include "platform/Terminal.h"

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

// Turns a command's terminal output (UTF-8 with escape sequences, in chunks that may split a
// character or a sequence) into code page 437 text for Console::writeTeletype: escape and
// control sequences are dropped, CR, LF, backspace, tab and bell kept, characters that the
// code page lacks become '?'.
class TeletypeFilter {
  public:
    std::string feed(std::string_view output);

  private:
    enum class State { text, escape, escapeOneMore, csi, string, stringEscape };
    void escapeByte(unsigned char byte);
    void textByte(unsigned char byte, std::string& out);

    State state_ = State::text;
    cp437::Utf8Decoder utf8_;  // holds the first bytes of a character whose rest is to come
};

// What a key sends to the command: characters as the UTF-8 of their glyph, Enter as CR,
// Backspace as DEL, extended keys as VT sequences, Ctrl+C as 0x03. Empty for keys without one.
std::string bytesForKey(const KeyEvent& key);

}  // namespace kartolino
