#include "platform/TeletypeFilter.h"

namespace kartolino {

namespace {
constexpr unsigned char esc = 0x1b;
}  // namespace

std::string TeletypeFilter::feed(std::string_view output) {
    std::string out;
    out.reserve(output.size());
    for (char c : output) {
        auto byte = static_cast<unsigned char>(c);
        switch (state_) {
            case State::text:
                // A byte that breaks a character off comes back as its own, an escape too.
                utf8_.add(byte, [&](char32_t cp) {
                    if (cp < 0x80) {
                        textByte(static_cast<unsigned char>(cp), out);
                        return;
                    }
                    auto glyph = cp437::byteOf(cp);
                    // Code points below 0x20 stand for the screen glyphs only inside the program.
                    out.push_back(glyph && *glyph >= 0x20 ? static_cast<char>(*glyph) : '?');
                });
                break;
            case State::escape:
                escapeByte(byte);
                break;
            case State::escapeOneMore:
                state_ = State::text;
                break;
            case State::csi:
                if (byte == esc) {
                    state_ = State::escape;
                } else if (byte >= 0x40 && byte <= 0x7e) {
                    state_ = State::text;  // the final byte
                } else if (byte == 0x18 || byte == 0x1a) {
                    state_ = State::text;  // CAN and SUB cancel the sequence
                }
                break;
            case State::string:
                if (byte == '\a') {
                    state_ = State::text;
                } else if (byte == esc) {
                    state_ = State::stringEscape;
                }
                break;
            case State::stringEscape:
                if (byte == '\\') {
                    state_ = State::text;  // the string terminator
                } else {
                    escapeByte(byte);
                }
                break;
        }
    }
    return out;
}

// Pre: ESC has just been read.
void TeletypeFilter::escapeByte(unsigned char byte) {
    switch (byte) {
        case '[':
            state_ = State::csi;
            break;
        case ']':  // operating system command
        case 'P':  // device control string
        case 'X':
        case '^':
        case '_':
            state_ = State::string;
            break;
        case '(':  // character set designations take one byte more
        case ')':
        case '*':
        case '+':
        case '#':
        case '%':
            state_ = State::escapeOneMore;
            break;
        case esc:
            state_ = State::escape;
            break;
        default:
            state_ = State::text;
            break;
    }
}

// Pre: `byte` is ASCII, in text.
void TeletypeFilter::textByte(unsigned char byte, std::string& out) {
    if (byte == esc) {
        state_ = State::escape;
    } else if (byte == '\r' || byte == '\n' || byte == '\b' || byte == '\t' || byte == '\a') {
        out.push_back(static_cast<char>(byte));
    } else if (byte >= 0x20 && byte != 0x7f) {
        out.push_back(static_cast<char>(byte));
    }
    // other control codes do nothing on this screen
}

}  // namespace kartolino
