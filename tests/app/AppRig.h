// The application's screens get the headless context, and compare whole screens.
#pragma once

#include <string>
#include <string_view>

#include "platform/Cp437.h"
#include "platform/HeadlessTerminal.h"
#include "support/ContextRig.h"
#include "support/ScreenCompare.h"
#include "support/Texts.h"

namespace kartolino::test {

template <typename TerminalType = HeadlessTerminal>
using BasicAppRig = BasicContextRig<TerminalType>;
using AppRig = BasicAppRig<>;

// The older name of repeat(), for tests written before it.
inline std::string times(std::string_view glyph, int count) {
    return repeat(glyph, count);
}

}  // namespace kartolino::test
