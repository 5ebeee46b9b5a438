// libFuzzer target: a vexbind link of one to three map files cut from the input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "vexbind_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzzing::VexbindRun run = fuzzing::link_bytes(data, size);
    // A broken rule is a finding like a crash: report it and abort.
    if (const char* fault = fuzzing::vexbind_run_fault(run)) {
        std::fprintf(stderr, "vexbind run fault: %s\n", fault);
        std::abort();
    }
    return 0;
}
