#include "diskutil/DiskCommands.h"

namespace kartolino {

void showDirectory(Context&) {}
void formatDiskette(Context&) {}

}  // namespace kartolino
