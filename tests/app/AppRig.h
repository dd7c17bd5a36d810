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

}  // namespace kartolino::test
