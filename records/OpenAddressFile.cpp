#include "records/OpenAddressFile.h"

#include <string>

#include "platform/Console.h"
#include "platform/Cp437.h"
#include "platform/Files.h"
#include "screen/ScreenKit.h"

namespace kartolino {

ChosenAddressFile chooseAndOpenAddressFile(Context& context, Files::Access access) {
    ChosenAddressFile chosen{chooseAddressFile(context), {}};
    if (chosen.choice.fileName.empty()) {
        chosen.choice.memory.close();
        return chosen;
    }
    chosen.file = AddressFile::open(context.files, chosen.choice.fileName, access);
    return chosen;
}

bool leaveFileWithoutRecords(Context& context, AddressFile& file, AddressFileChoice& choice) {
    if (file.recordCount() >= 1) return false;
    Console& console = context.console;
    console.locate(16, 14);
    console.print("Datei nicht gefunden "_cp);
    console.print(std::string(10, ' '));
    pauseSeconds(console, 3);

    // Exactly the file that was opened, if it is still empty: never another file of that name
    // in another spelling.
    choice.memory.close();
    context.files.closeAndDeleteIfEmpty(file.recordFile());
    return true;
}

std::string chooseAddressFileWithRecords(Context& context) {
    ChosenAddressFile chosen =
        chooseAndOpenAddressFile(context, Files::Access::readWriteElseReadOnly);
    if (!chosen.file.isOpen()) return {};
    if (leaveFileWithoutRecords(context, chosen.file, chosen.choice)) return {};
    chosen.file.close();
    chosen.choice.memory.close();
    return chosen.choice.fileName;
}

}  // namespace kartolino
