#include "records/NameSearch.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Console.h"
#include "platform/Cp437.h"
#include "records/NameScan.h"
#include "screen/ScreenKit.h"

namespace kartolino {

namespace {

// The dialog's texts in 0 on 7, each followed by a line end; the name is read behind the prompt.
constexpr int titleColumn = 27;
constexpr std::string_view title = "A D R E S S E   S U C H E N"_cp;
constexpr PlacedText dialogTexts[] = {
    {17, 26, "< CR >  Abbrechen"_cp},
    {9, 22, "Eingabe Name oder"_cp},
};
constexpr PlacedText prompt{10, 22, "Vorname der Person :"_cp};

// A hit: which name matched, the names and the city, and the question to go on.
constexpr int hitRow = 12, cityRow = 13, cityColumn = 35, questionRow = 15, hitColumn = 22;
constexpr std::string_view firstNameHit = "Gefunden   :"_cp;
constexpr std::string_view lastNameHit = "Gefunden    :"_cp;
constexpr std::string_view questionStart = "«"_cp;
constexpr std::string_view questionEnd = "»  weiter suchen  < J/N>"_cp;
// After J the names and the city are blanked where the next hit writes them.
struct Blanks {
    int row, column, width;
};
constexpr Blanks hitBlanks[] = {{hitRow, 32, 30}, {cityRow, cityColumn, 17}};

constexpr PlacedText notFound{21, 30, " Name nicht gefunden "_cp};
constexpr double notFoundSeconds = 1;

void showHit(Console& console, const AddressFile& file, NameHit hit, const std::string& text) {
    const std::string names = file.trimmed(Field::firstName) + " " + file.trimmed(Field::lastName);
    const std::string city = file.trimmed(Field::city);
    const std::string question = std::string(questionStart) + text + std::string(questionEnd);
    const PlacedText lines[] = {
        {hitRow, hitColumn, hit == NameHit::firstName ? firstNameHit : lastNameHit},
        {hitRow, atCursor, names},
        {cityRow, cityColumn, city},
        {questionRow, hitColumn, question},
    };
    printTexts(console, lines, true);
}

}  // namespace

void searchByName(Context& context, AddressFile& file, std::int64_t& recordNumber) {
    Console& console = context.console;
    console.clear();
    drawCentreDialog(console, titleColumn, title);
    printTexts(console, dialogTexts, true);
    console.locate(prompt.row, prompt.column);
    const std::string text = console.readLine(prompt.text);
    if (text.empty()) return;

    NameScan scan(file, text);
    recordNumber = 0;
    for (;;) {
        NameHit hit = NameHit::none;
        recordNumber = scan.next(recordNumber, hit);
        if (recordNumber == 0) {
            printTexts(console, {&notFound, 1}, true);
            pauseSeconds(console, notFoundSeconds);
            recordNumber = 1;
            return;
        }
        file.read(recordNumber);
        showHit(console, file, hit, text);
        if (!isLetterKey(console.readKey(), 'J')) return;
        for (const Blanks& b : hitBlanks) {
            console.locate(b.row, b.column);
            console.printBlanks(b.width);
        }
    }
}

}  // namespace kartolino
