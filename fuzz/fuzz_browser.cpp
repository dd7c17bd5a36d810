// The address browser on an address file of random bytes and a random length, driven by random
// keys (paging, changing, searching, Esc), with the file chosen through the name memory. No
// failure may reach the error trap; the file keeps its length, the start of a record after the
// last whole one stays as it was, and only a change (A) may alter any byte; an empty file goes
// after the notice that it holds no address.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/AddressFileCase.h"
#include "fuzz/Fuzz.h"
#include "platform/Failure.h"
#include "records/AddressBrowser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kartolino;
    fuzz::Input input(data, size);
    fuzz::AddressFileCase file(input);
    const std::string script = input.rest();
    fuzz::typeScript(file.rig.terminal, script);
    bool changes = false;
    for (const KeyEvent& key : fuzz::keysOf(script))
        changes |= key.kind == KeyEvent::Kind::character && (key.code == 'A' || key.code == 'a');

    try {
        file.rig.run([&] { browseAddresses(file.rig.context); });
    } catch (const ProgramExit& exit) {
        FUZZ_CHECK(exit.status == 130);  // Ctrl+C
    } catch (const Failure& f) {
        std::fprintf(stderr, "failure %d reached the error trap\n", f.number());
        std::abort();
    }
    file.checkAfterwards(changes);
    return 0;
}
