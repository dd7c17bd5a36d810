#include "screen/ScreenKit.h"

#include <string>

#include "platform/Cp437.h"

namespace kartolino {

namespace {

constexpr Rectangle titleFrame{6, 2, 74, 4};
constexpr Rectangle centreDialog{18, 6, 62, 18};
constexpr int centreTitleRow = 7;

void blankRectangle(Console& console, const Rectangle& r) {
    for (int row = r.y1; row <= r.y2; ++row) {
        console.locate(row, r.x1);
        console.print(std::string(r.x2 - r.x1 + 1, ' '));
    }
}

void drawShadow(Console& console, const Rectangle& r, std::string_view shadow) {
    const char ch = shadow.empty() ? ' ' : shadow.front();
    for (int row = r.y1 + 1; row <= r.y2; ++row) {
        console.locate(row, r.x2 + 1);
        console.print(std::string(2, ch));
    }
    console.locate(r.y2 + 1, r.x1 + 1);
    console.print(std::string(r.x2 - r.x1 + 2, ch));
}

}  // namespace

void drawFrame(Console& console, const Rectangle& frame, std::string_view shadow) {
    const auto& [x1, y1, x2, y2] = frame;
    blankRectangle(console, {x1, y1, x2 - 1, y2});  // the right edge is drawn over column x2
    console.locate(y1, x1);
    console.print("╔"_cp);
    console.locate(y1, x2);
    console.print("╗"_cp);
    console.locate(y2, x1);
    console.print("╚"_cp);
    console.locate(y2, x2);
    console.print("╝"_cp);
    const std::string edge(x2 - x1 - 1, "═"_cp.front());
    console.locate(y1, x1 + 1);
    console.print(edge);
    console.locate(y2, x1 + 1);
    console.print(edge);
    for (int row = y1 + 1; row < y2; ++row) {
        console.locate(row, x1);
        console.print("║"_cp);
        console.locate(row, x2);
        console.print("║"_cp);
    }
    drawShadow(console, frame, shadow);
}

void drawShadowWindow(Console& console, const Rectangle& window, std::string_view shadow) {
    blankRectangle(console, window);
    drawShadow(console, window, shadow);
}

void drawCentreDialog(Console& console, int titleColumn, std::string_view title) {
    setColours(console, barText);
    drawShadowWindow(console, centreDialog, darkShade);
    console.locate(centreTitleRow, titleColumn);
    console.print(title);
    // The rule runs between the columns next to the edges.
    console.locate(centreTitleRow + 1, centreDialog.x1 + 1);
    console.print(std::string(centreDialog.x2 - centreDialog.x1 - 1, "═"_cp.front()));
}

void drawTitleFrame(Console& console, std::string_view title) {
    drawFrame(console, titleFrame, " ");
    console.locate(titleFrame.y1 + 1, titleFrame.x1 + 1);
    console.printLine(title);
}

Key waitForKey(Console& console) {
    console.locate(1, 1);
    console.showCursor(false);
    return console.waitKey();
}

void pauseSeconds(Console& console, double n) {
    console.sleepSeconds(n);
}

void setColours(Console& console, Colours colours) {
    if (colours != inForce) console.setColours(colours.foreground, colours.background);
}

void printTexts(Console& console, std::span<const PlacedText> texts, bool lineEnds) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const PlacedText& t = texts[i];
        setColours(console, t.colours);
        if (t.column != atCursor) console.locate(t.row, t.column);
        console.print(t.text);
        const bool continued = i + 1 < texts.size() && texts[i + 1].column == atCursor;
        if (lineEnds && !continued) console.lineEnd();
    }
}

void clearRows(Console& console, int top, int bottom) {
    console.setTextWindow(top, bottom);
    console.clear();
    console.resetTextWindow();
}

void showTimedNotice(Console& console, const TimedNotice& notice) {
    setColours(console, notice.colours);
    console.locate(notice.row, notice.column);
    console.print(notice.text);
    if (notice.lineEnd) console.lineEnd();
    pauseSeconds(console, notice.seconds);
    setColours(console, notice.blankColours);
    console.locate(notice.row, notice.column);
    console.printBlanks(notice.blanks);
    setColours(console, notice.afterwards);
}

void paintArea(Console& console, const Area& area, char fill) {
    const std::string cells(area.width, fill);
    for (int row = area.firstRow; row <= area.lastRow; ++row) {
        console.locate(row, area.column);
        console.print(cells);
    }
}

void showInputTooLong(Console& console) {
    // 71 characters over columns 5 to 75; the 74 blanks afterwards reach column 78.
    showTimedNotice(
        console,
        {15, 5, "                          Eingabe zu lang                              "_cp, 2,
         74});
}

}  // namespace kartolino
