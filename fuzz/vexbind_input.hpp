// One vexbind run on arbitrary bytes, for the fuzzing target and for the tests
// that replay its corpus: the bytes are cut at each MAP_SEPARATOR into at most
// three map files (a fourth piece and after stay in the third map), which are
// linked into the library levels.lib in a scratch directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace fuzzing {

inline constexpr std::string_view MAP_SEPARATOR = "\n--map--\n";
inline constexpr int MAX_FUZZED_MAPS = 3;

struct VexbindRun {
    int status = -1;
    std::vector<std::string> maps;             // the bytes of each map file given
    std::string console;                       // the text the linker printed
    std::vector<std::string> written;          // names of the files the run left, maps included
    std::map<std::string, std::string> files;  // and their bytes
};

VexbindRun link_bytes(const std::uint8_t* data, std::size_t size);

// What every run must satisfy whatever its maps: a failure leaves no library;
// a success leaves the 10-byte header (name "levels", the map count) followed
// by the maps unchanged, and prints the completion message. Returns a
// description of the first rule broken, or nullptr.
const char* vexbind_run_fault(const VexbindRun& run);

}  // namespace fuzzing
