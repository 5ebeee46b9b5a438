/*
 * Cuts one input into map files, links them in a scratch directory and compares the result with a
 * library image built independently here. link_bytes() keeps each piece in run.maps as well as on
 * disk, and clean() hands back the files left. vexbind_run_fault() needs both: the pieces to form
 * the expected library, the files to see what the link left.
 */
#include "vexbind_input.hpp"

#include <string>
#include <vector>

#include "link_run.hpp"
#include "scratch_dir.hpp"

namespace fuzzing {
namespace {

constexpr const char* LIBRARY_NAME = "levels.lib";

// The name of map file n: m1.map, m2.map, ...
std::string map_file_name(int n) {
    std::string name = "m";
    name += std::to_string(n);
    name += ".map";
    return name;
}

ScratchDir& scratch() {
    static ScratchDir dir("vexbind-fuzz", {});
    return dir;
}

}  // namespace

VexbindRun link_bytes(const std::uint8_t* data, std::size_t size) {
    ScratchDir& dir = scratch();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    VexbindRun run;
    std::vector<std::string> arguments{LIBRARY_NAME};
    std::size_t from = 0;
    for (int map = 1; map <= MAX_FUZZED_MAPS; ++map) {
        // The last permitted map takes the rest, separators included. With "a\n--map--\nb" the
        // first piece ends at 1, the next starts at 1 + 9 = 10 and no further separator is found,
        // so there are two maps. Empty input gives one empty map.
        std::size_t to = map < MAX_FUZZED_MAPS ? input.find(MAP_SEPARATOR, from) : std::string_view::npos;
        if (to == std::string_view::npos) to = input.size();
        const std::string name = map_file_name(map);
        dir.write(name.c_str(), input.data() + from, to - from);
        run.maps.emplace_back(input.substr(from, to - from));
        arguments.push_back(name);
        if (to == input.size()) break;
        from = to + MAP_SEPARATOR.size();
    }
    vexbind::Console console;
    dir.enter();
    run.status = vexbind::run_link(arguments, console);
    dir.leave();
    run.console = console.text();
    run.written = dir.clean(&run.files);
    return run;
}

const char* vexbind_run_fault(const VexbindRun& run) {
    const auto library = run.files.find(LIBRARY_NAME);
    if (run.status != vexbind::EXIT_LINKED) {
        if (run.status != vexbind::EXIT_FAILED) return "exit status neither success nor failure";
        return library == run.files.end() ? nullptr : "a failed link left its library";
    }
    if (library == run.files.end()) return "a link reported complete left no library";
    // The explicit length keeps the two padding NULs, at which a plain C string would end.
    std::string expected("levels\0\0", 8);
    // The low byte alone holds the count, since link_bytes() makes at most MAX_FUZZED_MAPS maps.
    expected += static_cast<char>(run.maps.size());
    expected += '\0';
    for (const std::string& map : run.maps) expected += map;
    if (library->second != expected) return "the library is not the header followed by the maps";
    if (run.console.find("\nLink complete, linked ") == std::string::npos) return "no completion message";
    for (std::size_t i = 1; i <= run.maps.size(); ++i)
        if (run.files.find(map_file_name(static_cast<int>(i))) == run.files.end()) return "a map file was lost";
    return nullptr;
}

}  // namespace fuzzing
