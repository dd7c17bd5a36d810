// The address list on an address file of random bytes and a random length, driven by random
// keys (paging, F1 with its text, D to print on single sheets or continuous paper, Esc), with a
// printer that may fail at a random write. Only the printer's failure may reach the error trap,
// and after it, as after every return, the printer is closed; the list changes no byte of the
// file; the printed bytes keep the printer's rules.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "fuzz/AddressFileCase.h"
#include "fuzz/Fuzz.h"
#include "fuzz/PrinterBytes.h"
#include "output/AddressList.h"
#include "platform/Failure.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kartolino;
    fuzz::Input input(data, size);
    fuzz::AddressFileCase file(input);
    auto& printed = *file.rig.printed;
    printed.failingWrite = input.byte();  // 0: none
    printed.failureNumber = input.byte() & 1 ? failure::printerOutOfPaper : failure::deviceIoError;
    fuzz::typeScript(file.rig.terminal, input.rest());

    bool ended = false;  // returned, or left for the error trap
    try {
        ended = file.rig.run([&] { showAddressList(file.rig.context); });
    } catch (const ProgramExit& exit) {
        FUZZ_CHECK(exit.status == 130);  // Ctrl+C
    } catch (const Failure& f) {
        if (fuzz::tracing()) std::fprintf(stderr, "failure %d\n", f.number());
        FUZZ_CHECK(printed.failingWrite != 0 && f.number() == printed.failureNumber);
        ended = true;
    }
    if (ended) FUZZ_CHECK(!printed.open);
    if (fuzz::tracing())
        std::fprintf(stderr, "%zu bytes printed, %d writes, printer %s\n", printed.bytes.size(),
                     printed.writes, printed.open ? "open" : "closed");
    fuzz::columnAfter(printed.bytes);
    file.checkAfterwards(false);
    return 0;
}
