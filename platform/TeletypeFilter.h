// Turns a command's terminal output (UTF-8 with escape sequences, in chunks that may split a
// character or a sequence) into code page 437 text for Console::writeTeletype: escape and
// control sequences are dropped, CR, LF, backspace, tab and bell kept, characters that the
// code page lacks become '?'.
#pragma once

#include <string>
#include <string_view>

#include "platform/Cp437.h"

namespace kartolino {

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

}  // namespace kartolino
