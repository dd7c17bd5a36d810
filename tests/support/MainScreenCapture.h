// The main screen as the application draws it, for the tests of screens that end on it or
// leave parts of it alone (programs linked with the application only).
#pragma once

#include "app/MainScreen.h"
#include "platform/Screen.h"
#include "support/ScreenCompare.h"

namespace kartolino::test {

inline Screen mainScreen() {
    return screenAfter(drawMainScreen);
}

}  // namespace kartolino::test
