// The record form that the entry and the browser share: captions, the separator and values,
// and the typing of one field into it.
#pragma once

#include <string>

#include "platform/Console.h"
#include "records/AddressFile.h"
#include "records/FieldLayout.h"

namespace kartolino {

// Clears rows 8 to 18 and draws the eleven captions and the separator, in the colours in force.
void showRecordForm(Console& console);
// Blanks the input areas of the eleven fields in the colours in force.
void blankRecordValues(Console& console);
// Shows the fields of the record in the file's buffer in 0 on 7 and leaves that colour set.
void showRecordValues(Console& console, const AddressFile& file);

// How typing ended: Enter alone, a text too long for the input area, or a text taken. For a
// whole address: its first name left empty, a field too long, or the address stored.
enum class Typed { empty, tooLong, accepted };

// Blanks the field's input area, reads `text` there and shows it again as the line editor
// returned it, in the colours in force. A text longer than the input area is refused with a
// beep and "Eingabe zu lang".
Typed typeField(Console& console, const FieldSpec& place, std::string& text);

}  // namespace kartolino
