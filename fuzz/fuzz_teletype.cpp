// A command's terminal output, in chunks of random sizes, through the filter that makes code
// page 437 text of it and into the console, at a random place in a random text window. The
// filter keeps no escape sequence and no control byte other than CR, LF, backspace, tab and
// bell, gives the same text however the output is cut into chunks, and never more bytes than
// came; plain ASCII text comes through unchanged. On the console the cursor stays inside the
// window, the rows outside it stay as they were, and each bell beeps once.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/Fuzz.h"
#include "platform/Console.h"
#include "platform/HeadlessTerminal.h"
#include "platform/TeletypeFilter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kartolino;
    fuzz::Input input(data, size);
    HeadlessTerminal terminal;
    Console console(terminal);
    // Something on every row, so that a change outside the window shows.
    for (int row = 1; row <= screenRows; ++row) {
        console.locate(row, 1);
        console.print(std::string(screenColumns - 1, static_cast<char>('A' + row)));
    }
    const int top = 1 + static_cast<int>(input.below(screenRows));
    const int bottom = top + static_cast<int>(input.below(screenRows - top + 1));
    console.setTextWindow(top, bottom);
    console.locate(top + static_cast<int>(input.below(bottom - top + 1)),
                   1 + static_cast<int>(input.below(screenColumns)));
    const Screen before = console.screen();

    const std::vector<std::string> chunks = input.pieces(64);
    const std::string whole = fuzz::joined(chunks);

    TeletypeFilter chunked;
    std::string text;
    for (const std::string& chunk : chunks) {
        const std::string part = chunked.feed(chunk);
        console.writeTeletype(part);
        text += part;
        fuzz::checkCursor(console.screen(), top, bottom);
    }

    FUZZ_CHECK(TeletypeFilter().feed(whole) == text);
    FUZZ_CHECK(text.size() <= whole.size());
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        FUZZ_CHECK(b >= 0x20 || c == '\r' || c == '\n' || c == '\b' || c == '\t' || c == '\a');
    }
    if (std::all_of(whole.begin(), whole.end(), [](char c) { return c >= 0x20 && c < 0x7F; }))
        FUZZ_CHECK(text == whole);
    FUZZ_CHECK(terminal.beeps() == std::count(text.begin(), text.end(), '\a'));
    for (int row = 1; row <= screenRows; ++row) {
        if (row >= top && row <= bottom) continue;
        FUZZ_CHECK(console.screen().rowText(row) == before.rowText(row));
    }
    return 0;
}
