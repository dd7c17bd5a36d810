// What a terminal sends, decoded into keys. The input is UTF-8 as the terminal sends it; the
// byte 0xFF, which UTF-8 never has, stands for the Escape delay passing without more input.
// Every key that comes out must be one the program knows, nothing may pile up inside the
// decoder, plain text with no sequence open comes out as it was typed, and after the Escape
// delay the next sequence is decoded as if the decoder were new.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/Fuzz.h"
#include "platform/Cp437.h"
#include "platform/KeyDecoder.h"

namespace {

using kartolino::KeyDecoder;
using kartolino::KeyEvent;
namespace scan = kartolino::scan;

constexpr unsigned char delayPassed = 0xFF;

bool isKnownScanCode(std::uint8_t code) {
    if (code >= scan::f1 && code <= scan::f10) return true;
    switch (code) {
        case scan::home:
        case scan::up:
        case scan::pageUp:
        case scan::left:
        case scan::right:
        case scan::end:
        case scan::down:
        case scan::pageDown:
        case scan::insert:
        case scan::del:
        case scan::ctrlLeft:
        case scan::ctrlRight:
        case scan::ctrlEnd:
        case scan::otherKey:  // a complete sequence of a key that DOS lacks
            return true;
        default:
            break;
    }
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        if (scan::altLetter(letter) == code) return true;
    return false;
}

void checkEvent(const KeyEvent& event) {
    switch (event.kind) {
        case KeyEvent::Kind::character:
            // A zero character would read as the first half of an extended key.
            FUZZ_CHECK(event.code != 0);
            break;
        case KeyEvent::Kind::extended:
            FUZZ_CHECK(isKnownScanCode(event.code));
            break;
        case KeyEvent::Kind::glyph:
            // Only a glyph among the control bytes is told apart from its control key.
            FUZZ_CHECK((event.code >= 0x01 && event.code < 0x20) || event.code == 0x7F);
            break;
        case KeyEvent::Kind::breakKey:
        case KeyEvent::Kind::unmappable:
            FUZZ_CHECK(event.code == 0);
            break;
    }
}

// Takes every key the decoder holds; at most `limit` may be there.
int drain(KeyDecoder& decoder, int limit) {
    int count = 0;
    while (auto event = decoder.take()) {
        checkEvent(*event);
        ++count;
    }
    FUZZ_CHECK(count <= limit);
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    KeyDecoder decoder;
    for (std::size_t pos = 0; pos < input.size();) {
        if (static_cast<unsigned char>(input[pos]) == delayPassed) {
            ++pos;
            decoder.timeout();
            FUZZ_CHECK(!decoder.waiting());
            drain(decoder, 1);
            continue;
        }
        const bool wasWaiting = decoder.waiting();
        const char32_t c = kartolino::cp437::decodeUtf8(input, pos);
        decoder.add(c);
        // An Escape and a control key right after it give two keys; nothing gives more.
        const int keys = drain(decoder, 2);
        if (!wasWaiting && c >= 0x20 && c < 0x7F) {
            FUZZ_CHECK(keys == 1 && !decoder.waiting());
        }
    }

    decoder.timeout();
    drain(decoder, 1);
    for (char c : std::string_view("\x1b[A")) decoder.add(static_cast<unsigned char>(c));
    auto up = decoder.take();
    FUZZ_CHECK(up && *up == (KeyEvent{KeyEvent::Kind::extended, scan::up}));
    FUZZ_CHECK(!decoder.take() && !decoder.waiting());
    return 0;
}
