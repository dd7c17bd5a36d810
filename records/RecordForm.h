// The record form that the entry and the browser share: captions, the separator and values.
#pragma once

#include "platform/Console.h"
#include "records/AddressFile.h"

namespace kartolino {

// Clears rows 8 to 18 and draws the eleven captions and the separator, in the colours in force.
void showRecordForm(Console& console);
// Shows the fields of the record in the file's buffer in 0 on 7 and leaves that colour set.
void showRecordValues(Console& console, const AddressFile& file);

}  // namespace kartolino
