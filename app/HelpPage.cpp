#include "app/HelpPage.h"

#include <string>
#include <string_view>

#include "platform/Cp437.h"
#include "screen/ScreenKit.h"

namespace kartolino {

namespace {

constexpr Rectangle pageFrame{5, 5, 75, 20};
constexpr PlacedText pageTexts[] = {
    {6, 27, "H I L F E  -  S E I T E"_cp},
    {8, 9, "Hauptgruppen   : Wir haben drei Hauptgruppen : <Datei> ,"_cp},
    {9, 9, "                 <Hilfsprogramme> und <Quit>."_cp},
    {11, 9, "Datei          : Unter Datei stehen alle Funktionen die mit "_cp},
    {12, 9, "                 Daten suchen, Ein- und Ausgabe zu tun haben."_cp},
    {14, 9, "Hilfsprogramme : Sie sollen den Anwender in der Datei- findung,"_cp},
    {15, 9, "                 - umbenennung und -löschung unterstützen."_cp},
    {17, 9, "Quit            : Mit Quit verlassen Sie das Programm."_cp},
};

// The line under the heading: 26 double lines from column 26.
constexpr int underlineRow = 7, underlineColumn = 26, underlineLength = 26;

constexpr PlacedText readMeNote{
    19, 9, " Beschreibung und Sonderheiten finden Sie in der Datei  READ.ME ."_cp, highlightedText};

}  // namespace

void showHelpPage(Console& console) {
    drawFrame(console, pageFrame, lightShade);
    setColours(console, normalText);
    printTexts(console, pageTexts);
    console.locate(underlineRow, underlineColumn);
    console.print(std::string(underlineLength, "═"_cp[0]));
    printTexts(console, {&readMeNote, 1});
    setColours(console, normalText);
    console.readKey();
}

}  // namespace kartolino
