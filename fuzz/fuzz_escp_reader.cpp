// A printer's bytes (a spool file from anywhere), fed in pieces cut where the input says, with
// page lengths that the input chooses. The lines, page ends and skipped sequences are those of
// the same bytes fed whole; every character stands on the line, printable, at most mostStrikes
// at one place; lines come in order within a page and below its length; each page is as long
// as its place says; the skipped sequences lie in the input, in order.
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/Fuzz.h"
#include "tools/EscpReader.h"

namespace {

using namespace kartolino::tools;

struct Event {
    enum Kind { line, pageEnd, skipped } kind;
    long number;  // the line on the page, the page's length, the sequence's offset
    std::vector<PrintedChar> chars;
    bool operator==(const Event& other) const {
        if (kind != other.kind || number != other.number || chars.size() != other.chars.size())
            return false;
        for (std::size_t i = 0; i < chars.size(); ++i) {
            const PrintedChar &a = chars[i], &b = other.chars[i];
            if (a.x != b.x || a.byte != b.byte || a.bold != b.bold || a.condensed != b.condensed)
                return false;
        }
        return true;
    }
};

struct Recorder : PageSink {
    std::vector<Event> events;
    void line(int lineOnPage, std::span<const PrintedChar> chars) override {
        events.push_back({Event::line, lineOnPage, {chars.begin(), chars.end()}});
    }
    void pageEnd(int lines) override { events.push_back({Event::pageEnd, lines, {}}); }
};

std::vector<Event> read(const std::vector<std::string>& pieces, PageLengths lengths,
                        std::uint64_t& pages) {
    Recorder recorder;
    EscpReader reader(lengths, recorder, [&](const SkippedSequence& s) {
        recorder.events.push_back({Event::skipped, static_cast<long>(s.offset), {}});
    });
    for (const std::string& piece : pieces) reader.feed(piece);
    reader.finish();
    pages = reader.pagesEnded();
    return recorder.events;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kartolino::fuzz::Input input(data, size);
    const PageLengths lengths{1 + static_cast<int>(input.below(80)),
                              1 + static_cast<int>(input.below(80))};
    const std::vector<std::string> pieces = input.pieces(64);
    const std::string whole = kartolino::fuzz::joined(pieces);

    std::uint64_t pages = 0, pagesAtOnce = 0;
    const std::vector<Event> events = read(pieces, lengths, pages);
    FUZZ_CHECK(events == read({whole}, lengths, pagesAtOnce));
    FUZZ_CHECK(pages == pagesAtOnce);

    std::uint64_t pagesSeen = 0;
    long lastLine = -1, lastSkipped = -1;
    for (const Event& event : events) {
        const int pageLength = pagesSeen == 0 ? lengths.firstPage : lengths.otherPages;
        switch (event.kind) {
            case Event::line: {
                FUZZ_CHECK(event.number > lastLine && event.number < pageLength);
                FUZZ_CHECK(!event.chars.empty());
                lastLine = event.number;
                std::map<int, int> strikes;
                for (const PrintedChar& c : event.chars) {
                    FUZZ_CHECK(c.x >= 0 && c.x + c.width() <= lineWidth);
                    // Printed: a character, or a glyph below 32 that no printer command uses.
                    constexpr std::string_view glyphsBelow32 =
                        "\x01\x02\x03\x04\x05\x06\x10\x15\x16\x17\x19\x1a\x1d\x1e\x1f";
                    FUZZ_CHECK((c.byte >= 32 && c.byte != 127) ||
                               glyphsBelow32.find(static_cast<char>(c.byte)) !=
                                   std::string_view::npos);
                    FUZZ_CHECK(++strikes[c.x] <= mostStrikes);
                }
                break;
            }
            case Event::pageEnd:
                FUZZ_CHECK(event.number == pageLength);
                ++pagesSeen;
                lastLine = -1;
                break;
            case Event::skipped:
                FUZZ_CHECK(event.number > lastSkipped &&
                           event.number < static_cast<long>(whole.size()));
                FUZZ_CHECK(whole[static_cast<std::size_t>(event.number)] == '\x1b');
                lastSkipped = event.number;
                break;
        }
    }
    FUZZ_CHECK(pagesSeen == pages);
    return 0;
}
