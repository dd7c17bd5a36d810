#pragma once

#include "platform/Context.h"

namespace kartolino {

// "dir *.ETT" through the command interpreter, on the cleared screen until a key.
void showDirectory(Context& context);
// "Formatieren von Disketten": the diskette and drive size, a confirmation, then "Format a:" or
// "Format a:/4" through the command interpreter.
void formatDiskette(Context& context);

}  // namespace kartolino
