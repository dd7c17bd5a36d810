#include <string>
#include <string_view>

#include "platform/Console.h"
#include "platform/Cp437.h"
#include "platform/Failure.h"
#include "platform/Files.h"
#include "records/AddressFile.h"
#include "records/FileNameMemory.h"
#include "screen/ScreenKit.h"

namespace kartolino {

namespace {

constexpr int choiceRow = 16, promptColumn = 14, answerColumn = 39;
// The prompt in bright white on light grey, the answer in black on light grey.
constexpr Colours promptColours{15, 7};

std::string readAnswer(Console& console) {
    setColours(console, barText);
    console.locate(choiceRow, answerColumn);
    return console.readLine();
}

// The typed name as record 1. A put that fails leaves the memory's old bytes (the new ones where
// only their sync failed), never fewer; a memory that was empty (just created) is then deleted
// rather than left behind empty. It is deleted while no other copy can write it: one that has
// written its name into it meanwhile keeps it.
void remember(Files& files, RecordFile& memory, std::string_view answer) {
    memory.setField(1, answer);
    try {
        memory.put(1);
    } catch (const Failure&) {
        try {
            RecordFile::Hold hold(memory);
            files.closeAndDeleteIfEmpty(memory);
        } catch (const Failure&) {
            // The put's failure is the one the user learns of; an empty memory counts as none.
        }
        throw;
    }
}

}  // namespace

AddressFileChoice chooseAddressFile(Context& context) {
    Console& console = context.console;
    // Locked only while it is read or written: another copy of the program in the same folder
    // uses it too while this one works on its address file.
    AddressFileChoice choice{{},
                             context.files.open(fileNameMemoryName, fileNameMemoryLength,
                                                Files::Locking::whileReadOrWritten)};
    RecordFile& memory = choice.memory;
    memory.defineFields({fileNameMemoryLength});

    std::string answer;
    if (memory.recordCount() == 1) {
        memory.get(1);
        const std::string remembered = trimTrailingBlanks(memory.field(1));
        setColours(console, promptColours);
        console.locate(choiceRow, promptColumn);
        console.print("        Datei.........   "_cp);
        setColours(console, barText);
        console.print(upperCased(remembered));
        console.printLine(".ETT  "_cp);
        answer = readAnswer(console);
        if (answer.empty()) {
            answer = remembered;  // the offered name: the memory stays as it is
        } else {
            remember(context.files, memory, answer);
        }
    } else {
        // No memory, or a file that is not exactly one record long: ask for a name.
        setColours(console, promptColours);
        console.locate(choiceRow, promptColumn);
        console.printLine("Dateinamen eingeben....."_cp);
        answer = readAnswer(console);
        if (answer.empty()) return choice;
        remember(context.files, memory, answer);
    }
    // The whole answer names the file, also when the memory keeps only its first 8 characters.
    choice.fileName = addressFileName(answer);
    return choice;
}

}  // namespace kartolino
