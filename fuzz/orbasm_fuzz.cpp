// libFuzzer target: a whole orbasm assembly with the input as the root source.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "orbasm_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::OrbasmRun run = fuzzing::assemble_bytes(data, size);
    // A broken rule is a finding like a crash: report it and abort.
    if (const char* fault = fuzzing::orbasm_run_fault(run)) {
        std::fprintf(stderr, "orbasm run fault: %s\n", fault);
        std::abort();
    }
    return 0;
}
