// vCards from someone else's address book, fed in pieces cut where the input says, with a short
// longest line. The cards (their numbers and properties) and the refusal of a broken file, with
// its card or line and text, are those of the same file fed whole; each card's address is made
// as the import makes it, and every report names the values in UTF-8 without a control
// character.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/Fuzz.h"
#include "tools/AddressFitting.h"
#include "tools/TextEncoding.h"
#include "tools/VCardContact.h"
#include "tools/VCardFormat.h"

namespace {

using namespace kartolino::tools;

struct Reading {
    std::vector<VCard> cards;
    bool byteOrderMark = false;
    std::optional<std::pair<long, std::string>> refusal;  // its card and text
};

Reading read(const std::vector<std::string>& pieces, std::size_t longest) {
    Reading reading;
    VCardReader reader([&](const VCard& card) { reading.cards.push_back(card); }, longest);
    reading.refusal = kartolino::fuzz::fedAndFinished<VCardError>(reader, pieces);
    reading.byteOrderMark = reader.hadByteOrderMark();
    return reading;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kartolino::fuzz::Input input(data, size);
    const std::size_t longest = 1 + input.below(200);
    const std::vector<std::string> pieces = input.pieces(64);
    const std::string whole = kartolino::fuzz::joined(pieces);

    const Reading inPieces = read(pieces, longest);
    const Reading atOnce = read({whole}, longest);
    if (kartolino::fuzz::tracing()) {
        std::fprintf(stderr, "lines of %zu at most: \"%s\"\n", longest,
                     kartolino::fuzz::escaped(whole).c_str());
        for (const Reading* r : {&inPieces, &atOnce})
            kartolino::fuzz::traceReading(r->cards.size(), "cards", r->refusal);
    }
    FUZZ_CHECK(inPieces.cards == atOnce.cards);
    FUZZ_CHECK(inPieces.refusal == atOnce.refusal);
    FUZZ_CHECK(inPieces.byteOrderMark == atOnce.byteOrderMark);

    long number = 0;
    Contact contact;
    FittedAddress address;
    for (const VCard& card : inPieces.cards) {
        FUZZ_CHECK(card.number == ++number);
        contactOfCard(card, contact);
        for (bool fit : {false, true}) {
            fitContact(contact, {fit, {}}, address);
            for (const FitReport& report : address.reports) {
                const std::string told = describe(report);
                FUZZ_CHECK(isValidUtf8(told));
                for (char c : told) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
            }
        }
    }
    return 0;
}
