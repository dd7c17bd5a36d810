// Turns what a terminal sends into DOS keys. The decoder is pure: characters go in one by one
// (already UTF-8-decoded, an Escape sequence's bytes as they come) and key events come out; it
// reads no terminal and no clock. The caller tells it when no more input arrived within the
// Escape delay, which completes a lone Escape.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "platform/Terminal.h"

namespace kartolino {

class KeyDecoder {
  public:
    void add(char32_t c);
    // No more input came within the Escape delay: a lone Escape becomes Esc, a lone "ESC O"
    // Alt+O, any other unfinished sequence is dropped. A finished sequence that no key of the
    // tables sends is one key all the same: `scan::otherKey`.
    void timeout();

    // An Escape sequence has begun and is not complete: wait at most the Escape delay.
    bool waiting() const noexcept { return state_ != State::ground; }
    std::optional<KeyEvent> take();

  private:
    enum class State {
        ground,
        escape,         // ESC has been read
        csi,            // ESC [ and perhaps parameter bytes
        linuxFunction,  // ESC [ [
        ss3,            // ESC O
    };

    void ground(char32_t c);
    void escape(char32_t c);
    void csi(char32_t c);
    void linuxFunction(char32_t c);
    void ss3(char32_t c);
    std::uint8_t csiKey(char final) const;
    std::uint8_t ss3Key(char final) const;
    void finishSequence(std::uint8_t key);
    void emit(KeyEvent event) { events_.push_back(event); }
    void emitExtended(std::uint8_t scanCode) { emit({KeyEvent::Kind::extended, scanCode}); }
    void reset() noexcept;

    State state_ = State::ground;
    std::string parameters_;  // of the sequence being read
    bool unknown_ = false;    // the sequence is no key of the tables (too long, odd bytes)
    std::deque<KeyEvent> events_;
};

// The key of a typed character from U+0080 on: its code page 437 byte, a glyph where that byte
// is one of the control bytes, unmappable where the code page lacks the character. Only what
// the terminal sends below U+0080 is a control key.
KeyEvent typedCharacter(char32_t c) noexcept;

// The other way, for the command that the shell runs on its pseudo-terminal: what a key sends.
// Characters as the UTF-8 of their glyph, Enter as CR, Backspace as DEL, Ctrl+C as 0x03,
// extended keys as xterm sends them; empty for keys without one. The decoder reads every one of
// them back as the same key.
std::string bytesForKey(const KeyEvent& key);

}  // namespace kartolino
