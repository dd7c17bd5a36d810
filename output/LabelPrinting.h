#pragma once

#include "platform/Context.h"

namespace kartolino {

// "Etiketten Druck": label size, frame and print quality, then the address browser whose D
// prints the shown address's label. The printer is closed when it returns, however it ends.
void printLabels(Context& context);

}  // namespace kartolino
