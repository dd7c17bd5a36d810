// The name search over an address file of random records and a random length, for a typed
// name, going on with J a random number of times. The records are random bytes, but many get
// the typed name, or nearly the typed name, as first or last name, so that hits and near
// misses are common. The record the search stops at, and the way it says it found it, are
// compared with a plain scan of the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/Fuzz.h"
#include "platform/AddressRecord.h"
#include "platform/Console.h"
#include "platform/Cp437.h"
#include "platform/Failure.h"
#include "records/AddressFile.h"
#include "records/NameSearch.h"
#include "support/ContextRig.h"

namespace {

using namespace kartolino;

constexpr int firstNameWidth = 15, lastNameWidth = 15;  // the first two fields of a record

std::string padded(std::string text, std::size_t width, char fill = ' ') {
    text.resize(std::max(text.size(), width), fill);
    return text.substr(0, width);
}

// Random records, each with the typed name put in, nearly put in, or left random.
std::string addressBytes(fuzz::Input& input, const std::string& name) {
    std::string bytes;
    for (unsigned count = input.below(12); count > 0; --count) {
        const unsigned kind = input.below(7);
        std::string record = padded(input.bytes(addressRecordLength), addressRecordLength, ' ');
        std::string shorter = name.empty() ? name : name.substr(0, name.size() - 1);
        std::string field;
        switch (kind) {
            case 0:
            case 1:
                field = padded(name, firstNameWidth);
                break;
            case 2:
                field = padded(name + "x", firstNameWidth);  // one character more
                break;
            case 3:
                field = padded(shorter, firstNameWidth);  // one character less
                break;
            case 4:
                field = padded(name, firstNameWidth, '\0');  // filled, but not with blanks
                break;
            default:
                break;
        }
        if (!field.empty()) {
            const bool intoLastName = input.byte() & 1;
            record.replace(intoLastName ? firstNameWidth : 0, field.size(), field);
        }
        bytes += record;
    }
    return bytes + input.counted(addressRecordLength - 1);  // the start of one more record
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input(data, size);
    // What is typed: no control keys, commas or quotes, so that the value is the text as
    // readLine gives it; within quotes the blanks around it count too.
    const bool quoted = input.byte() & 1;
    std::string typed;
    for (char c : input.counted(20))
        if (static_cast<unsigned char>(c) >= 0x20 && c != ',' && c != '"') typed += c;
    std::string name = typed;
    if (!quoted) {
        name.erase(0, name.find_first_not_of(' '));
        name = trimTrailingBlanks(name);
    }
    const unsigned goOn = input.below(8);
    const std::string bytes = addressBytes(input, name);

    test::ContextRig rig;
    rig.writeFile("F.ETT", bytes);
    AddressFile file = AddressFile::open(rig.files, "F.ETT");
    for (char c : quoted ? "\"" + typed + "\"\r" : typed + "\r")
        rig.terminal.key({KeyEvent::Kind::character, static_cast<std::uint8_t>(c)});
    for (unsigned i = 0; i < goOn; ++i) rig.terminal.type("J");

    // The hits of a plain scan: first or last name without its filling blanks is the name.
    struct Hit {
        std::int64_t number;
        bool byFirstName;
    };
    std::vector<Hit> hits;
    for (std::size_t at = 0; at + addressRecordLength <= bytes.size(); at += addressRecordLength) {
        const auto number = static_cast<std::int64_t>(at / addressRecordLength + 1);
        if (trimTrailingBlanks(bytes.substr(at, firstNameWidth)) == name)
            hits.push_back({number, true});
        else if (trimTrailingBlanks(bytes.substr(at + firstNameWidth, lastNameWidth)) == name)
            hits.push_back({number, false});
    }

    const std::int64_t before = 7;
    std::int64_t recordNumber = before;
    const bool returned = rig.run([&] { searchByName(rig.context, file, recordNumber); });
    if (fuzz::tracing())
        std::fprintf(stderr, "name \"%s\", %zu hits, %u times J: %s at %lld\n",
                     fuzz::escaped(name).c_str(), hits.size(), goOn,
                     returned ? "returned" : "waits", static_cast<long long>(recordNumber));
    if (name.empty()) {
        FUZZ_CHECK(returned && recordNumber == before);
    } else if (goOn < hits.size()) {
        // It waits at the hit after the one J went on from.
        FUZZ_CHECK(!returned && recordNumber == hits[goOn].number);
        const std::string found = hits[goOn].byFirstName ? "Gefunden   :" : "Gefunden    :";
        FUZZ_CHECK(rig.screen().text(12, 22, 21 + static_cast<int>(found.size())) == found);
    } else {
        FUZZ_CHECK(returned && recordNumber == 1);
    }
    fuzz::checkCursor(rig.screen());
    return 0;
}
