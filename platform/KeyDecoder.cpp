#include "platform/KeyDecoder.h"

#include <array>
#include <string_view>

#include "platform/Cp437.h"

namespace kartolino {

namespace scan {

std::uint8_t altLetter(char letter) noexcept {
    // The DOS scan codes follow the rows of the keyboard: Q to P, A to L, Z to M.
    constexpr std::array<std::uint8_t, 26> codes = {
        30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // A B C D E F G H I J K L M
        49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // N O P Q R S T U V W X Y Z
    };
    static_assert(codes.size() == 26);
    if (letter >= 'a' && letter <= 'z') return codes[letter - 'a'];
    if (letter >= 'A' && letter <= 'Z') return codes[letter - 'A'];
    return 0;
}

}  // namespace scan

namespace {

constexpr char32_t escapeCode = 0x1B;
constexpr std::size_t longestParameters = 16;  // no key sends more; longer sequences are noise

// xterm modifier parameter: 1 + (Shift 1, Alt 2, Ctrl 4, Meta 8); 1 or absent means none.
constexpr int noModifier = 1;
constexpr int shiftModifier = 2;
constexpr int ctrlModifier = 5;

bool isParameterByte(char32_t c) noexcept {
    return c >= 0x30 && c <= 0x3F;
}
bool isIntermediateByte(char32_t c) noexcept {
    return c >= 0x20 && c <= 0x2F;
}
bool isFinalByte(char32_t c) noexcept {
    return c >= 0x40 && c <= 0x7E;
}

// The numbers of "n;m": n (0 when absent) and the modifier m (1 when absent). Nothing when the
// parameters are not of that form (a private marker such as '<' or '?', more numbers, ...).
constexpr int largestNumber = 9999;

struct Parameters {
    int number = 0;
    int modifier = noModifier;
};

std::optional<Parameters> parseParameters(std::string_view text) {
    Parameters result;
    int* target = &result.number;
    bool digits = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            if (*target > largestNumber) return std::nullopt;  // no key sends such a number
            *target = *target * 10 + (c - '0');
            digits = true;
        } else if (c == ';' && target == &result.number) {
            target = &result.modifier;
            result.modifier = 0;
            digits = false;
        } else {
            return std::nullopt;
        }
    }
    if (target == &result.modifier && !digits) return std::nullopt;
    if (result.modifier == 0) result.modifier = noModifier;
    return result;
}

template <typename Code>
struct SequenceKey {
    Code code;  // the number before '~', or the final byte
    std::uint8_t scanCode;
};

template <typename Code, std::size_t N>
constexpr std::uint8_t lookUp(const std::array<SequenceKey<Code>, N>& table, Code code) noexcept {
    for (const auto& entry : table)
        if (entry.code == code) return entry.scanCode;
    return 0;
}

// "CSI n ~" (xterm ctlseqs, PC-Style Function Keys; console_codes(4) for the Linux console,
// whose keypad sends 1 and 4 for Home and End; 7 and 8 are rxvt's).
constexpr std::array<SequenceKey<int>, 18> tildeKeys = {{
    {1, scan::home},      // Home (Find)
    {2, scan::insert},    // Insert
    {3, scan::del},       // Delete
    {4, scan::end},       // End (Select)
    {5, scan::pageUp},    // Page Up
    {6, scan::pageDown},  // Page Down
    {7, scan::home},      // Home, rxvt
    {8, scan::end},       // End, rxvt
    {11, scan::f1},       // F1, older xterm and rxvt
    {12, scan::f1 + 1},   // F2
    {13, scan::f1 + 2},   // F3
    {14, scan::f1 + 3},   // F4
    {15, scan::f1 + 4},   // F5
    {17, scan::f1 + 5},   // F6
    {18, scan::f1 + 6},   // F7
    {19, scan::f1 + 7},   // F8
    {20, scan::f1 + 8},   // F9
    {21, scan::f10},      // F10
}};

// "CSI X" and "SS3 X": the cursor keys, Home and End (xterm ctlseqs, Cursor Keys).
constexpr std::array<SequenceKey<char>, 6> cursorKeys = {{
    {'A', scan::up},     // Up
    {'B', scan::down},   // Down
    {'C', scan::right},  // Right
    {'D', scan::left},   // Left
    {'H', scan::home},   // Home
    {'F', scan::end},    // End
}};

// "SS3 P" to "SS3 S", also "CSI P" to "CSI S": F1 to F4.
constexpr std::array<SequenceKey<char>, 4> functionKeys = {{
    {'P', scan::f1},      // F1
    {'Q', scan::f1 + 1},  // F2
    {'R', scan::f1 + 2},  // F3
    {'S', scan::f1 + 3},  // F4
}};

// The other way: what a command on the shell's pseudo-terminal gets for each extended key, as
// xterm sends it in its normal cursor mode (xterm ctlseqs, PC-Style Function Keys). The tables
// above read each back as its key.
constexpr std::array<SequenceKey<std::string_view>, 23> sentSequences = {{
    {"\x1b[A", scan::up},            // Up
    {"\x1b[B", scan::down},          // Down
    {"\x1b[C", scan::right},         // Right
    {"\x1b[D", scan::left},          // Left
    {"\x1b[H", scan::home},          // Home
    {"\x1b[F", scan::end},           // End
    {"\x1b[5~", scan::pageUp},       // Page Up
    {"\x1b[6~", scan::pageDown},     // Page Down
    {"\x1b[2~", scan::insert},       // Insert
    {"\x1b[3~", scan::del},          // Delete
    {"\x1b[1;5D", scan::ctrlLeft},   // Ctrl+Left
    {"\x1b[1;5C", scan::ctrlRight},  // Ctrl+Right
    {"\x1b[1;5F", scan::ctrlEnd},    // Ctrl+End
    {"\x1bOP", scan::f1},            // F1
    {"\x1bOQ", scan::f1 + 1},        // F2
    {"\x1bOR", scan::f1 + 2},        // F3
    {"\x1bOS", scan::f1 + 3},        // F4
    {"\x1b[15~", scan::f1 + 4},      // F5
    {"\x1b[17~", scan::f1 + 5},      // F6
    {"\x1b[18~", scan::f1 + 6},      // F7
    {"\x1b[19~", scan::f1 + 7},      // F8
    {"\x1b[20~", scan::f1 + 8},      // F9
    {"\x1b[21~", scan::f10},         // F10
}};

// A cursor-block key with a modifier, as DOS gives it: Shift leaves the key as it is, Ctrl has
// codes only for Left, Right and End; every other combination has no DOS key (0).
std::uint8_t withModifier(std::uint8_t key, int modifier) noexcept {
    if (modifier == noModifier || modifier == shiftModifier) return key;
    if (modifier != ctrlModifier) return 0;
    switch (key) {
        case scan::left:
            return scan::ctrlLeft;
        case scan::right:
            return scan::ctrlRight;
        case scan::end:
            return scan::ctrlEnd;
        default:
            return 0;
    }
}

}  // namespace

void KeyDecoder::add(char32_t c) {
    switch (state_) {
        case State::ground:
            ground(c);
            break;
        case State::escape:
            escape(c);
            break;
        case State::csi:
            csi(c);
            break;
        case State::linuxFunction:
            linuxFunction(c);
            break;
        case State::ss3:
            ss3(c);
            break;
    }
}

void KeyDecoder::timeout() {
    switch (state_) {
        case State::ground:
            break;
        case State::escape:
            emit({KeyEvent::Kind::character, 27});
            break;
        case State::ss3:
            // ESC O alone was Alt+Shift+O.
            if (parameters_.empty()) emitExtended(scan::altLetter('O'));
            break;
        case State::csi:
        case State::linuxFunction:
            break;
    }
    reset();
}

std::optional<KeyEvent> KeyDecoder::take() {
    if (events_.empty()) return std::nullopt;
    KeyEvent event = events_.front();
    events_.pop_front();
    return event;
}

void KeyDecoder::reset() noexcept {
    state_ = State::ground;
    parameters_.clear();
    unknown_ = false;
}

// Pre: a sequence has just ended with its final byte; `key` is its scan code, 0 for none.
void KeyDecoder::finishSequence(std::uint8_t key) {
    emitExtended(key != 0 && !unknown_ ? key : scan::otherKey);
    reset();
}

// Pre: no sequence is open. Control codes are the ASCII ones a terminal in raw mode sends.
void KeyDecoder::ground(char32_t c) {
    using Kind = KeyEvent::Kind;
    if (c == escapeCode) {
        state_ = State::escape;
    } else if (c == '\r' || c == '\n') {
        emit({Kind::character, 13});
    } else if (c == 0x7F || c == '\b') {
        emit({Kind::character, 8});
    } else if (c == 0x03) {
        emit({Kind::breakKey, 0});
    } else if (c == 0) {
        // Ctrl+Space: a zero character alone would read as the start of an extended key.
    } else if (c < 0x7F) {
        emit({Kind::character, static_cast<std::uint8_t>(c)});
    } else {
        emit(typedCharacter(c));
    }
}

// Pre: ESC has just been read.
void KeyDecoder::escape(char32_t c) {
    if (c == '[') {
        state_ = State::csi;
    } else if (c == 'O') {
        state_ = State::ss3;
    } else if (c == escapeCode) {
        emit({KeyEvent::Kind::character, 27});  // the first Escape stood alone
    } else if (c < 0x20 || c == 0x7F) {
        // Escape, then a control key too quickly after it: both keys count.
        emit({KeyEvent::Kind::character, 27});
        reset();
        ground(c);
    } else {
        // Alt+letter, as xterm sends it with metaSendsEscape; Alt with a digit, a sign or an
        // umlaut has no DOS key of its own.
        finishSequence(c < 0x80 ? scan::altLetter(static_cast<char>(c)) : 0);
    }
}

// Pre: "ESC [" and then parameters_ have been read. Follows xterm ctlseqs (Control Sequence
// Introducer: parameter bytes 0x30-0x3F, intermediate bytes 0x20-0x2F, then one final byte
// 0x40-0x7E).
void KeyDecoder::csi(char32_t c) {
    if (c == '[' && parameters_.empty()) {
        state_ = State::linuxFunction;
    } else if (isParameterByte(c)) {
        if (parameters_.size() >= longestParameters) unknown_ = true;
        if (!unknown_) parameters_ += static_cast<char>(c);
    } else if (isIntermediateByte(c)) {
        unknown_ = true;  // no key of the tables sends one
    } else if (isFinalByte(c)) {
        finishSequence(csiKey(static_cast<char>(c)));
    } else {
        // A control code or a character cannot be part of the sequence: the unfinished
        // sequence is dropped, and a control code or Escape counts on its own.
        reset();
        if (c < 0x20 || c == 0x7F) ground(c);
    }
}

// Pre: "ESC [" and parameters_ followed by the final byte `final` have been read.
std::uint8_t KeyDecoder::csiKey(char final) const {
    auto parameters = parseParameters(parameters_);
    if (!parameters) return 0;
    if (final == '~') {
        std::uint8_t key = lookUp(tildeKeys, parameters->number);
        bool isFunctionKey = key >= scan::f1 && key <= scan::f10;
        if (isFunctionKey) return parameters->modifier == noModifier ? key : 0;
        return key != 0 ? withModifier(key, parameters->modifier) : 0;
    }
    // Cursor keys, Home and End send "CSI 1;m X" when modified, "CSI X" otherwise.
    if (parameters->number > 1) return 0;
    if (lookUp(cursorKeys, final) != 0)
        return withModifier(lookUp(cursorKeys, final), parameters->modifier);
    return parameters->modifier == noModifier ? lookUp(functionKeys, final) : 0;
}

// Pre: "ESC [ [" has just been read. The Linux console sends F1 to F5 as "ESC [ [ A" to
// "ESC [ [ E" (console_codes(4)).
void KeyDecoder::linuxFunction(char32_t c) {
    if (isFinalByte(c)) {
        finishSequence(c >= 'A' && c <= 'E' ? static_cast<std::uint8_t>(scan::f1 + (c - 'A')) : 0);
        return;
    }
    reset();
    if (c < 0x20 || c == 0x7F) ground(c);
}

// Pre: "ESC O" and then parameters_ have been read (SS3, xterm ctlseqs: the cursor keys in
// application mode and F1 to F4; some terminals put a modifier digit before the final byte).
void KeyDecoder::ss3(char32_t c) {
    if (isParameterByte(c)) {
        if (parameters_.size() >= longestParameters) unknown_ = true;
        if (!unknown_) parameters_ += static_cast<char>(c);
    } else if (isFinalByte(c)) {
        finishSequence(ss3Key(static_cast<char>(c)));
    } else {
        reset();
        if (c < 0x20 || c == 0x7F) ground(c);
    }
}

// Pre: "ESC O", parameters_ and the final byte `final` have been read.
std::uint8_t KeyDecoder::ss3Key(char final) const {
    auto parameters = parseParameters(parameters_);
    if (!parameters) return 0;
    // "ESC O 5 D" and "ESC O 1;5 D" both mean Ctrl+Left.
    bool bareModifier = !parameters_.empty() && parameters_.find(';') == std::string::npos;
    int modifier = bareModifier ? parameters->number : parameters->modifier;
    if (lookUp(cursorKeys, final) != 0) return withModifier(lookUp(cursorKeys, final), modifier);
    return modifier == noModifier ? lookUp(functionKeys, final) : 0;
}

KeyEvent typedCharacter(char32_t c) noexcept {
    using Kind = KeyEvent::Kind;
    const auto byte = cp437::byteOf(c);
    if (!byte) return {Kind::unmappable, 0};
    // A glyph that code page 437 keeps among its control bytes (the section sign is 0x15, the
    // note ♪ 0x0D) comes apart from the control key of that byte.
    return {*byte >= 0x80 ? Kind::character : Kind::glyph, *byte};
}

std::string bytesForKey(const KeyEvent& key) {
    switch (key.kind) {
        case KeyEvent::Kind::breakKey:
            return "\x03";
        case KeyEvent::Kind::unmappable:
            return {};
        case KeyEvent::Kind::character:
            if (key.code == '\b') return "\x7f";
            if (key.code < 0x80) return std::string(1, static_cast<char>(key.code));
            [[fallthrough]];
        case KeyEvent::Kind::glyph:
            return std::string(cp437::glyphs[key.code]);
        case KeyEvent::Kind::extended:
            break;
    }
    for (const auto& entry : sentSequences)
        if (entry.scanCode == key.code) return std::string(entry.code);
    return {};
}

}  // namespace kartolino
