// The first steps of every function that works on an address file: the file choice and the
// opening of the chosen file, and the notice for a file that holds no complete record.
#pragma once

#include <string>

#include "platform/Context.h"
#include "records/AddressFile.h"
#include "records/FileNameMemory.h"

namespace kartolino {

// What the file choice chose, opened. When the user chose no name the file is not open and the
// name memory has been closed.
struct ChosenAddressFile {
    AddressFileChoice choice;
    AddressFile file;
};
ChosenAddressFile chooseAndOpenAddressFile(Context& context,
                                           Files::Access access = Files::Access::readWrite);

// When the open file holds no complete record: shows "Datei nicht gefunden " on row 16 in the
// colours in force, pauses 3 seconds, closes the file and the name memory and deletes the file
// if it is still empty (as a rule the open has just created it), and returns true: the caller
// returns to its menu. A file of 1 to 294 bytes holds the start of a record and stays on disk.
// Otherwise nothing happens and the result is false.
bool leaveFileWithoutRecords(Context& context, AddressFile& file, AddressFileChoice& choice);

// For the screens that show stored addresses (the browser, the list, label printing): the
// choice, the opening (for reading only where the file may not be written) and the check for
// records, after which every file is closed again. Returns the chosen file's name, or "" when
// the screen has nothing to show and returns.
std::string chooseAddressFileWithRecords(Context& context);

}  // namespace kartolino
