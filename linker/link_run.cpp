#include "link_run.hpp"

#include <array>
#include <cstdint>
#include <new>
#include <optional>
#include <vector>

#include "map_check.hpp"
#include "map_format.hpp"
#include "platform_files.hpp"

namespace vexbind {

namespace {

// Reads, checks and appends one map file. Returns 0 when the map was appended,
// -1 when a fault was reported. The map file is closed on return.
int16_t append_map(const std::string& map_path, File& library, const std::string& library_path, Console& console) {
    File map = open_for_read(map_path);
    if (!map.is_open()) {
        console.print<MESSAGE_OPEN_ERROR>(map_path);
        return -1;
    }

    const std::optional<uint64_t> size = map.size();
    if (!size) {
        console.print<MESSAGE_SIZE_ERROR>(map_path);
        return -1;
    }
    // Checked before anything is read or allocated: no map is larger.
    if (*size > MAP_MAX_FILE_SIZE) {
        console.print<MESSAGE_TOO_BIG>(map_path, *size);
        return -1;
    }

    std::vector<uint8_t> bytes;
    try {
        bytes.assign(static_cast<std::size_t>(*size), 0);
    } catch (const std::bad_alloc&) {
        console.print<MESSAGE_MEMORY_ERROR>();
        return -1;
    }
    if (map.read(bytes) != bytes.size()) {
        console.print<MESSAGE_READ_ERROR>(map_path);
        return -1;
    }

    if (check_map(bytes, map_path, console) != 0) return -1;

    if (library.write(bytes) != bytes.size()) {
        console.print<MESSAGE_WRITE_ERROR>(library_path);
        return -1;
    }
    console.print<MESSAGE_LINKED>(map_path);
    return 0;
}

}  // namespace

int run_link(std::span<const std::string> arguments, Console& console) {
    // -h or --help first shows the usage too, rather than creating a library of that name.
    const bool help = !arguments.empty() && (arguments[0] == "-h" || arguments[0] == "--help");
    if (arguments.size() < 2 || help) {
        console.print<MESSAGE_USAGE>();
        return EXIT_FAILED;
    }
    const std::string& library_path = arguments[0];
    const std::span<const std::string> map_paths = arguments.subspan(1);

    console.print<MESSAGE_PREPARE>(library_path);
    // The header counts the maps in 16 bits: more would be counted wrong.
    if (map_paths.size() > LIBRARY_MAX_MAPS) {
        console.print<MESSAGE_TOO_MANY_MAPS>(map_paths.size());
        return EXIT_FAILED;
    }
    // Creating the library truncates it: it must not be one of the maps.
    if (const std::optional<FileIdentity> existing = file_identity(library_path)) {
        for (const std::string& map_path : map_paths) {
            if (file_identity(map_path) == existing) {
                console.print<MESSAGE_SAME_FILE>(library_path, map_path);
                return EXIT_FAILED;
            }
        }
    }
    File library = create_for_write(library_path);
    if (!library.is_open()) {
        console.print<MESSAGE_OPEN_ERROR>(library_path);
        return EXIT_FAILED;
    }

    LibraryHeader header;
    header.name = library_name(library_path);
    header.map_count = static_cast<uint16_t>(map_paths.size());
    console.print<MESSAGE_LIBRARY_NAME>(header.name);
    console.print<MESSAGE_MAP_COUNT>(map_paths.size());

    bool linked = true;
    const std::array<uint8_t, LIBRARY_HEADER_SIZE> header_bytes = encode_library_header(header);
    if (library.write(header_bytes) != header_bytes.size()) {
        console.print<MESSAGE_WRITE_ERROR>(library_path);
        linked = false;
    }
    for (std::size_t i = 0; linked && i < map_paths.size(); ++i) {
        linked = append_map(map_paths[i], library, library_path, console) == 0;
    }

    // Only a regular file is removed after a failure: a device or pipe named as
    // the library (such as /dev/null) was written to, not created.
    const bool remove_on_failure = library.is_regular();
    if (!library.close() && linked) {
        console.print<MESSAGE_WRITE_ERROR>(library_path);
        linked = false;
    }
    if (linked) {
        console.print<MESSAGE_COMPLETE>(map_paths.size());
        return EXIT_LINKED;
    }
    if (remove_on_failure) delete_file(library_path);
    return EXIT_FAILED;
}

}  // namespace vexbind
