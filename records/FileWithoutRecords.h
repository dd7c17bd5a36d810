// An address file that holds no complete record, met by the screens that show stored
// addresses (the browser, the address list and label printing) right after they open it.
#pragma once

#include "platform/Context.h"
#include "records/AddressFile.h"
#include "records/FileNameMemory.h"

namespace kartolino {

// When the open file holds no complete record: shows "Datei nicht gefunden " on row 16 in the
// colours in force, pauses 3 seconds, closes the file and the name memory and deletes the file
// if it is empty (as a rule the open has just created it), and returns true: the caller
// returns to its menu. A file of 1 to 294 bytes holds the start of a record and stays on disk.
// Otherwise nothing happens and the result is false.
bool leaveFileWithoutRecords(Context& context, AddressFile& file, AddressFileChoice& choice);

}  // namespace kartolino
