#include "screen/ScreenKit.h"

#include <string>

#include "platform/Cp437.h"

namespace kartolino {

namespace {

void blankRectangle(Console& console, int x1, int y1, int x2, int y2) {
    for (int row = y1; row <= y2; ++row) {
        console.locate(row, x1);
        console.print(std::string(x2 - x1, ' '));
    }
}

void drawShadow(Console& console, int x1, int y1, int shadowColumn, int y2, int bottomLength,
                std::string_view shadow) {
    char ch = shadow.empty() ? ' ' : shadow.front();
    for (int row = y1 + 1; row <= y2; ++row) {
        console.locate(row, shadowColumn);
        console.print(std::string(2, ch));
    }
    console.locate(y2 + 1, x1 + 1);
    console.print(std::string(bottomLength, ch));
}

}  // namespace

void drawFrame(Console& console, int x1, int y1, int x2, int y2, std::string_view shadow) {
    blankRectangle(console, x1, y1, x2, y2);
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
    drawShadow(console, x1, y1, x2 + 1, y2, x2 - x1 + 2, shadow);
}

void drawShadowWindow(Console& console, int x1, int y1, int x2, int y2, std::string_view shadow) {
    blankRectangle(console, x1, y1, x2, y2);
    drawShadow(console, x1, y1, x2, y2, x2 - x1 + 1, shadow);
}

void drawTitleFrame(Console& console, std::string_view title) {
    drawFrame(console, 6, 2, 74, 4, " ");
    console.locate(3, 7);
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

void paintArea(Console& console, int column, int width, int top, int bottom, char fill) {
    const std::string cells(width, fill);
    for (int row = top; row <= bottom; ++row) {
        console.locate(row, column);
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
