#include "diskutil/FileDialogs.h"

namespace kartolino {

void deleteAddressFile(Context&) {}
void renameAddressFile(Context&) {}

}  // namespace kartolino
