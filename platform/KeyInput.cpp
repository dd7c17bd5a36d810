#include "platform/KeyInput.h"

#include <cerrno>
#include <cstdlib>

namespace kartolino {

namespace {
// A lone Escape counts as the Esc key once nothing else has followed it for this long.
constexpr Terminal::Millis defaultEscapeDelay{25};
constexpr long longestEscapeDelay = 10'000;
}  // namespace

void KeyInput::add(std::string_view bytes, Millis now) {
    for (char byte : bytes)
        utf8_.add(static_cast<unsigned char>(byte), [this](char32_t c) { decoder_.add(c); });
    if (decoder_.waiting()) escapeDeadline_ = now + escapeDelay_;
}

Terminal::Millis escapeDelayFrom(const char* setting) noexcept {
    if (setting == nullptr || *setting == '\0') return defaultEscapeDelay;
    char* end = nullptr;
    errno = 0;
    long millis = std::strtol(setting, &end, 10);
    if (errno != 0 || *end != '\0' || millis < 0 || millis > longestEscapeDelay)
        return defaultEscapeDelay;
    return Terminal::Millis(millis);
}

}  // namespace kartolino
