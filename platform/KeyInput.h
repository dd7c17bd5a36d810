// The keyboard half of a terminal: the bytes it sends become DOS keys. They are decoded as
// UTF-8 and read by the key decoder; a sequence that has begun waits for its rest until the
// Escape delay has passed. Pure like the decoder: the caller reads the terminal and the clock.
#pragma once

#include <optional>
#include <string_view>

#include "platform/Cp437.h"
#include "platform/KeyDecoder.h"
#include "platform/Terminal.h"

namespace kartolino {

class KeyInput {
  public:
    using Millis = Terminal::Millis;

    explicit KeyInput(Millis escapeDelay) noexcept : escapeDelay_(escapeDelay) {}

    // Bytes as the terminal sent them, read at `now`. A byte that is not UTF-8 (a Latin-1
    // terminal's "ä") is one unmappable key; the bytes after it count as they are.
    void add(std::string_view bytes, Millis now);
    // A sequence has begun and is not complete: its rest may come until escapeDeadline().
    bool waiting() const noexcept { return decoder_.waiting(); }
    Millis escapeDeadline() const noexcept { return escapeDeadline_; }
    // Nothing more came within the Escape delay: a lone Escape becomes Esc.
    void timeout() { decoder_.timeout(); }
    std::optional<KeyEvent> take() { return decoder_.take(); }

  private:
    cp437::Utf8Decoder utf8_;
    KeyDecoder decoder_;
    Millis escapeDelay_;
    Millis escapeDeadline_{0};
};

// How long a lone Escape waits for the rest of a key's sequence: the ESCDELAY setting in
// milliseconds, as curses programs read it; 25 ms when it is unset or no number of 0 to 10000.
Terminal::Millis escapeDelayFrom(const char* setting) noexcept;

}  // namespace kartolino
