#include "records/RecordBrowser.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "platform/Cp437.h"
#include "records/NameSearch.h"

namespace kartolino {

namespace {

constexpr int keyRow = 23, keyColumn = 50;

constexpr std::string_view barLabel = "Adress - Nr.:"_cp;

// The legend, in the order it is drawn: each key's mark and word; the screen's own key comes
// third.
struct LegendKey {
    int row, column;
    std::string_view mark, word;
};
constexpr std::array<LegendKey, 5> legendKeys = {{
    {23, 5, "< Taste >"_cp, "Weiter"_cp},
    {24, 5, "< PgUp  >"_cp, "Zurück"_cp},
    {23, 32, {}, {}},
    {24, 60, "<  ESC  >"_cp, "Beenden "_cp},
    {23, 60, "<   S   >"_cp, "Suchen "_cp},
}};
constexpr std::size_t ownKeyPlace = 2;

// readKey gives an extended key (PgUp, the cursor keys, function keys without a text ...) as
// the zero character alone.
constexpr std::string_view extendedKeyRead{"\0", 1};

void buildScreen(Console& console, const RecordBrowser& screen) {
    screen.record.draw(console);
    setColours(console, barText);
    console.locate(screen.bar.row, 2);
    console.printBlanks(78);
    console.locate(screen.bar.row, screen.bar.labelColumn);
    console.print(barLabel);

    std::string ownMark = "<       >";
    ownMark[4] = screen.ownKey.letter;
    for (std::size_t i = 0; i < legendKeys.size(); ++i) {
        const LegendKey& key = legendKeys[i];
        const bool own = i == ownKeyPlace;
        setColours(console, normalText);
        console.locate(key.row, key.column);
        console.print(own ? std::string_view(ownMark) : key.mark);
        setColours(console, screen.legend.wordColours);
        console.print(screen.legend.gap);
        console.print(own ? screen.ownKey.word : key.word);
        console.lineEnd();
    }
}

void showEndNote(Console& console, const RecordBrowser& screen) {
    showTimedNotice(console, {.row = screen.bar.row,
                              .column = screen.endNote.column,
                              .text = " Letze Adresse "_cp,
                              .seconds = 1,
                              .blanks = 15,
                              .colours = screen.endNote.colours,
                              .blankColours = barText,
                              .afterwards = normalText,
                              .lineEnd = screen.endNote.lineEnd});
}

// The screen again under the second title, after a search or an own key that asks for it.
void buildAgain(Console& console, const RecordBrowser& screen) {
    setColours(console, normalText);
    console.clear();
    drawTitleFrame(console, screen.secondTitle);
    buildScreen(console, screen);
}

}  // namespace

std::optional<Key> readBrowsingKey(Console& console, AddressFile& file) {
    console.locate(keyRow, keyColumn);
    Key key = console.readKey();
    if (key != escapeKey) return key;
    file.close();
    console.clear();
    return std::nullopt;
}

void browseRecords(Context& context, AddressFile& file, const RecordBrowser& screen,
                   const OwnKeyAction& ownKey) {
    Console& console = context.console;
    buildScreen(console, screen);
    std::int64_t shown = 0;
    for (;;) {
        ++shown;
        if (shown > file.recordCount()) {
            --shown;  // the last record stays
            showEndNote(console, screen);
        }
        setColours(console, screen.record.colours);
        file.read(shown);
        screen.record.show(console, file);
        setColours(console, screen.bar.numberColours);
        console.locate(screen.bar.row, screen.bar.numberColumn);
        console.printLine(Console::formatNumber(shown));

        const std::optional<Key> key = readBrowsingKey(console, file);
        if (!key) return;
        AfterOwnKey after = AfterOwnKey::nextRecord;
        if (isLetterKey(*key, 'S')) {
            searchByName(context, file, shown);  // the hit, record 1, or the same record
            after = AfterOwnKey::sameRecordAgain;
        } else if (isLetterKey(*key, screen.ownKey.letter)) {
            after = ownKey(shown);
        }
        if (after == AfterOwnKey::sameRecordAgain) {
            --shown;
            buildAgain(console, screen);
            continue;
        }
        if (*key == extendedKeyRead) shown = std::max<std::int64_t>(shown - 2, 0);
        if (screen.record.blank) screen.record.blank(console);
    }
}

}  // namespace kartolino
