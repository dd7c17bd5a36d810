#include "app/StartUp.h"

#include <optional>
#include <string>
#include <string_view>

#include "app/MainScreen.h"
#include "app/Menus.h"
#include "platform/Console.h"
#include "platform/Cp437.h"
#include "platform/Failure.h"
#include "screen/MainScreenPlaces.h"
#include "screen/ScreenKit.h"

namespace kartolino {

namespace {

constexpr PlacedText windowTexts[] = {
    {6, 54, "Fehler"_cp},
    {8, 47, "Datei nicht gefunden."_cp},
    {9, 47, "    Neue Angaben."_cp},
    {10, 47, "Bitte Taste drücken."_cp},
};

// How often in a row the trap may fail in its own work before the program gives up.
constexpr int trapAttempts = 3;

bool showsWindow(int errorNumber) {
    return errorNumber == failure::fileNotFound || errorNumber == failure::deviceIoError;
}

// A function that had narrowed the text window is abandoned with it: the trap and the screens
// after it write on every row. The cursor stays where it was.
void widenTextWindow(Console& console) {
    const CursorState cursor = console.screen().cursor();
    console.resetTextWindow();
    console.locate(cursor.row, cursor.column);
}

}  // namespace

void errorTrap(Context& context, ProgramRun& run, int errorNumber) {
    Console& console = context.console;
    widenTextWindow(console);
    if (showsWindow(errorNumber)) {
        run.reentryFlag = 1;
        // In the colours of the failed function: the trap sets none.
        // The error window lies exactly over the delete and rename dialogs.
        drawDialogFrame(console);
        printTexts(console, windowTexts);
    }
    console.waitKey();
    closeUtilitiesMenuArea(console);
    paintWithShade(console, dialogArea);
}

void runWithErrorTrap(Context& context, ProgramRun& run, const ProgramFlow& flow) {
    std::optional<int> pending;  // the failure that the trap has still to handle
    int trapFailures = 0;
    for (;;) {
        bool inTrap = false;
        try {
            if (pending) {
                inTrap = true;
                const int number = *pending;
                pending.reset();
                errorTrap(context, run, number);
                inTrap = false;
                trapFailures = 0;
            }
            flow(context, run);
            return;
        } catch (const Failure& failure) {
            // Everything that was running is gone with the unwinding; files that it had open
            // were closed by their owners on the way.
            if (inTrap && ++trapFailures >= trapAttempts) throw;
            pending = failure.number();
        }
    }
}

void mainFlow(Context& context, ProgramRun& run) {
    if (run.reentryFlag == 1) mainKeyLoop(context);
    runTitleAndMenu(context);
}

void startProgram(Context& context) {
    ProgramRun run;
    // The screen starts in 7 on 0; the console has no function-key legend to switch off, so
    // row 25 is an ordinary row from the start.
    setColours(context.console, normalText);
    context.console.clear();
    runWithErrorTrap(context, run, mainFlow);  // never returns: mainFlow does not
}

}  // namespace kartolino
