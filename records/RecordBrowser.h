// The loop that shows the records of an address file one at a time, shared by the browser
// ("Suchen & Ändern") and the label browser: any key shows the next record, PgUp (or any other
// key without a text) the one before, S finds a record by its name, Esc ends, and one key does
// what the screen is for (A changes the record, D prints its label). On the last record any
// key brings the end note into the bar for a second and the record stays.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/Console.h"
#include "platform/Context.h"
#include "records/AddressFile.h"
#include "screen/ScreenKit.h"

namespace kartolino {

// What a screen's own key leaves: the next record, or the screen built anew under the second
// title around the same record (as after a search).
enum class AfterOwnKey { nextRecord, sameRecordAgain };

// One browsing screen. Apart from these the screens are the same: the bar of blanks in 0 on 7
// with "Adress - Nr.:" and the shown number, the legend under it (each key's mark in 7 on 0,
// its word after a gap in the colours the screen names), the end note and where the cursor
// waits for a key.
struct RecordBrowser {
    // The frame's title after a search, or after an own key that asks for the screen again.
    std::string_view secondTitle;
    struct RecordArea {
        // Draws what stands above the bar (the form, the card), in the colours in force.
        void (*draw)(Console& console);
        // Shows the record in the file's buffer, in `colours`, which are set before it is read.
        void (*show)(Console& console, const AddressFile& file);
        Colours colours = inForce;
        // Blanks the shown record after a key that steps; none where the next record's values
        // cover the old ones.
        void (*blank)(Console& console) = nullptr;
    } record;
    struct Bar {
        int row, labelColumn, numberColumn;
        Colours numberColours = inForce;
    } bar;
    struct OwnKey {
        char letter;  // either case; the legend shows it as "<   A   >"
        std::string_view word;
    } ownKey;
    struct Legend {
        std::string_view gap;  // between a key's mark and its word
        Colours wordColours;
    } legend;
    // The end note " Letze Adresse " in the bar: its column and colours, and whether a line end
    // follows it.
    struct EndNote {
        int column;
        Colours colours = inForce;
        bool lineEnd = false;
    } endNote;
};

// What the own key does with the record shown.
using OwnKeyAction = std::function<AfterOwnKey(std::int64_t shownRecord)>;

// Builds the screen below the title frame and shows record 1 and the others as the keys ask,
// until Esc, which closes the file and clears the screen.
void browseRecords(Context& context, AddressFile& file, const RecordBrowser& screen,
                   const OwnKeyAction& ownKey);

// The key read where the browsers and the list wait, row 23, column 50; none after Esc, which
// closes the file and clears the screen: the screen then returns.
std::optional<Key> readBrowsingKey(Console& console, AddressFile& file);

}  // namespace kartolino
