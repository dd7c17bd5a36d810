// Key events in test messages as "extended 75" rather than as the bytes of the object.
#pragma once

#include <ostream>

#include "platform/Terminal.h"

namespace kartolino {

inline void PrintTo(const KeyEvent& event, std::ostream* out) {
    static constexpr const char* kinds[] = {"character", "extended", "break", "unmappable",
                                            "glyph"};
    *out << kinds[static_cast<int>(event.kind)] << ' ' << int{event.code};
}

}  // namespace kartolino
