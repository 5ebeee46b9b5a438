// One orbasm run on arbitrary bytes, for the fuzzing target and for the tests
// that replay its corpus: the bytes are the root source fuzz.a80 in a scratch
// directory that also holds a small included source (inc.a80), a small binary
// (data.bin) and an empty one (empty.bin), so that *F and *B reach real files.
// The console neither prints nor reads standard input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace fuzzing {

struct OrbasmRun {
    int status = -1;
    std::vector<std::string> written;          // names of the files the run left
    std::map<std::string, std::string> files;  // and their bytes, when asked for
};

// Assembles the bytes; with keep_files, the bytes of the files written are returned too.
OrbasmRun assemble_bytes(const std::uint8_t* data, std::size_t size, bool keep_files = false);

// What every run must satisfy whatever its source: an exit status of 0 to 255,
// a listing, and after a run with two errors or more no file but the listing.
// Returns a description of the first rule broken, or nullptr.
const char* orbasm_run_fault(const OrbasmRun& run);

}  // namespace fuzzing
