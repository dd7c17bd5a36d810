#include "records/FileWithoutRecords.h"

#include <string>

#include "app/ScreenKit.h"
#include "platform/Console.h"
#include "platform/Cp437.h"
#include "platform/Files.h"

namespace kartolino {

bool leaveFileWithoutRecords(Context& context, AddressFile& file, AddressFileChoice& choice) {
    if (file.recordCount() >= 1) return false;
    Console& console = context.console;
    console.locate(16, 14);
    console.print("Datei nicht gefunden "_cp);
    console.print(std::string(10, ' '));
    pauseSeconds(console, 3);

    const bool empty = file.length() == 0;
    const std::string name = file.name();
    file.close();
    choice.memory.close();
    // The open refuses wildcards, so the name as a pattern matches this one file.
    if (empty) context.files.deleteFiles(name);
    return true;
}

}  // namespace kartolino
