// End-to-end runs of vexbind: each test writes map files into a fresh directory,
// runs the program there with empty standard input, and checks its
// standard output, exit status and the library file it leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#ifndef TESTS_ON_WINDOWS
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "link_run.hpp"
#include "program_run.hpp"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

constexpr int EXIT_LINKED = 0;
constexpr int EXIT_FAILED = 1;

const std::string USAGE = "\nLink maps to library.\nFormat: Vexbind <lib file> <map file 1>...<map file N>\n";

// The fields of a map file; the cells are all `cell`. The 40 unexamined header
// bytes get a pattern of their own so that a library shows them carried unchanged.
struct MapFields {
    uint16_t width = 8;
    uint16_t height = 6;
    uint16_t start_x = 1;
    uint16_t start_y = 0;
    uint16_t aliens = 0;
    std::array<uint16_t, 3> alien_x{};
    std::array<uint16_t, 3> alien_y{};
    uint8_t cell = 0x2E;
};

void put_word(Bytes& bytes, std::size_t offset, uint16_t value) {
    bytes[offset] = static_cast<uint8_t>(value & 0xFF);
    bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

// A map file of the given total size: the header, then cells up to that size.
Bytes map_bytes_sized(const MapFields& fields, std::size_t size) {
    Bytes bytes(std::max<std::size_t>(size, 62), fields.cell);
    put_word(bytes, 0, fields.width);
    put_word(bytes, 2, fields.height);
    put_word(bytes, 4, fields.start_x);
    put_word(bytes, 6, fields.start_y);
    put_word(bytes, 8, fields.aliens);
    for (std::size_t i = 0; i < 3; ++i) {
        put_word(bytes, 10 + 2 * i, fields.alien_x[i]);
        put_word(bytes, 16 + 2 * i, fields.alien_y[i]);
    }
    for (std::size_t i = 22; i < 62; ++i) bytes[i] = static_cast<uint8_t>(0x80 + i);
    bytes.resize(size);
    return bytes;
}

// A map file of exactly the size its dimensions call for.
Bytes map_bytes(const MapFields& fields) { return map_bytes_sized(fields, 62 + static_cast<std::size_t>(fields.width) * fields.height); }

struct RunResult {
    int status = -1;  // exit status, or 128 + signal number when killed
    std::string out;
};

// Runs vexbind in dir with the given arguments. file_size_limit, when set, caps
// the size of every file the program writes, so that its writes fall short.
RunResult run_vexbind(const fs::path& dir, const std::vector<std::string>& args, long long file_size_limit = -1) {
    test_support::ProgramOptions options;
    options.directory = dir.string();
    options.file_size_limit = file_size_limit;
    const test_support::ProgramRun ran = test_support::run_program(VEXBIND_PATH, args, options);
    return RunResult{ran.status, ran.out};
}

// The opening lines of every run that created its library.
std::string prepared(const std::string& library_path, const std::string& name, unsigned maps) {
    return "\nPrepare library '" + library_path + "' to link.\nLibrary named as '" + name +
           "'.\nLibrary must content " + std::to_string(maps) + " maps.";
}

std::string linked(const std::string& map_path) { return "\nSucsessfully linked file '" + map_path + "'."; }

class Vexbind : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::path(VEXBIND_WORK_DIR) / (std::string(info->test_suite_name()) + "." + info->name());
        reset();
    }

    // Empties the test's directory; tables call it before every row.
    void reset() {
        test_support::remove_directory(dir_.string());
        fs::create_directories(dir_);
    }

    void write_file(const std::string& name, const Bytes& bytes) {
        std::ofstream file(dir_ / name, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    Bytes read_file(const std::string& name) {
        std::ifstream file(dir_ / name, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    bool exists(const std::string& name) { return fs::exists(fs::symlink_status(dir_ / name)); }

    RunResult run(const std::vector<std::string>& args, long long file_size_limit = -1) {
        return run_vexbind(dir_, args, file_size_limit);
    }

    fs::path dir_;
};

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes text_bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

TEST_F(Vexbind, LinksMapsWholeInCommandLineOrderAfterTenByteHeader) {
    const Bytes first = map_bytes({.width = 4, .height = 4, .cell = 0x11});
    const Bytes second = map_bytes({.width = 10, .height = 7, .start_x = 9, .start_y = 6, .aliens = 1,
                                    .alien_x = {5, 0, 0}, .alien_y = {3, 0, 0}, .cell = 0x22});
    const Bytes third = map_bytes({.width = 96, .height = 64, .cell = 0x33});
    write_file("a.map", first);
    // On POSIX a backslash is part of the file name; on Windows it separates
    // a directory.
    if (test_support::ON_WINDOWS) fs::create_directories(dir_ / "maps");
    write_file("maps\\b.map", second);
    write_file("c.map", third);
    write_file("lib.bin", Bytes(20000, 0xFF));  // an older, longer library is replaced

    const RunResult result = run({"lib.bin", "c.map", "a.map", "maps\\b.map"});

    EXPECT_EQ(result.out, prepared("lib.bin", "lib", 3) + linked("c.map") + linked("a.map") +
                              linked("maps\\b.map") + "\nLink complete, linked 3 maps.");
    EXPECT_EQ(result.status, EXIT_LINKED);
    EXPECT_EQ(read_file("lib.bin"), concat({text_bytes({"lib\0\0\0\0\0\x03\0", 10}), third, first, second}));
}

TEST_F(Vexbind, LibraryNameIsPrintedAndStoredInHeader) {
    struct Case {
        std::string library_path;
        std::string subdirectory;  // created before the run when not empty
        std::string printed;       // the name line of the output
        std::string stored;        // the first 8 bytes of the library
    };
    const Case cases[] = {
        // On Windows C:\GAME would be outside the test's directory: the
        // same name is made relative there.
        test_support::ON_WINDOWS ? Case{"GAME\\LEVELS.LIB", "GAME", "\\LEVELS", {"\\LEVELS\0", 8}}
                                 : Case{"C:\\GAME\\LEVELS.LIB", "", "\\LEVELS", {"\\LEVELS\0", 8}},
        {"LONGLIBRARYNAME.BIN", "", "LONGLIBR", "LONGLIBR"},  // no terminating NUL anywhere
        {"maplib", "", "maplib", {"maplib\0\0", 8}},
        {"out.d/levels.lib", "out.d", "/levels", {"/levels\0", 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library_path);
        reset();
        if (!c.subdirectory.empty()) fs::create_directories(dir_ / c.subdirectory);
        const Bytes map = map_bytes({});
        write_file("m.map", map);

        const RunResult result = run({c.library_path, "m.map"});

        EXPECT_EQ(result.out, prepared(c.library_path, c.printed, 1) + linked("m.map") +
                                  "\nLink complete, linked 1 maps.");
        EXPECT_EQ(result.status, EXIT_LINKED);
        EXPECT_EQ(read_file(c.library_path), concat({text_bytes(c.stored), {1, 0}, map}));
    }
}

TEST_F(Vexbind, MapsAtTheLimitsAreAccepted) {
    const MapFields cases[] = {
        {.width = 4, .height = 4, .start_x = 1, .start_y = 0},
        {.width = 96, .height = 64, .start_x = 95, .start_y = 63},  // the largest map, 6206 bytes
        // no aliens: the alien fields are not looked at
        {.aliens = 0, .alien_x = {0, 0xFFFF, 8}, .alien_y = {0xFFFF, 6, 0}},
        // two aliens at the corners; the third slot is not looked at
        {.aliens = 2, .alien_x = {1, 7, 0}, .alien_y = {0, 5, 0xFFFF}},
        {.width = 5, .height = 9, .start_x = 4, .start_y = 8, .aliens = 3,
         .alien_x = {4, 1, 2}, .alien_y = {8, 0, 3}},
    };
    for (const MapFields& fields : cases) {
        SCOPED_TRACE(testing::Message() << fields.width << "x" << fields.height << " start " << fields.start_x << ","
                                        << fields.start_y << " aliens " << fields.aliens);
        reset();
        const Bytes map = map_bytes(fields);
        write_file("m.map", map);

        const RunResult result = run({"lib.bin", "m.map"});

        EXPECT_EQ(result.out, prepared("lib.bin", "lib", 1) + linked("m.map") + "\nLink complete, linked 1 maps.");
        EXPECT_EQ(result.status, EXIT_LINKED);
        EXPECT_EQ(read_file("lib.bin").size(), 10 + map.size());
    }
}

// Every check of a map, and the sizes of files that are no maps: the map is
// refused with its message, the run fails and the library is deleted.
TEST_F(Vexbind, EachCheckRejectsTheMapWithItsMessage) {
    struct Case {
        const char* what;
        Bytes map;
        std::string errors;        // everything printed after the opening lines
        std::uint64_t length = 0;  // the file is made this long (sparse), when not 0
    };
    auto resized = [](const MapFields& fields, long extra) {
        return map_bytes_sized(fields, static_cast<std::size_t>(62L + long{fields.width} * fields.height + extra));
    };
    const std::string in_file = " in file 'm.map'.";
    const Case cases[] = {
        // width, height and the file size
        {"width below 4", map_bytes({.width = 3, .height = 4}), "\n**ERROR** Bad size map [3x4]" + in_file},
        {"width above 96", map_bytes({.width = 97, .height = 4}), "\n**ERROR** Bad size map [97x4]" + in_file},
        {"width 0", map_bytes({.width = 0}), "\n**ERROR** Bad size map [0x6]" + in_file},
        {"height below 4", map_bytes({.height = 3}), "\n**ERROR** Bad size map [8x3]" + in_file},
        {"height above 64", map_bytes({.height = 65}), "\n**ERROR** Bad size map [8x65]" + in_file},
        {"huge dimensions", map_bytes_sized({.width = 0xFFFF, .height = 0xFFFF}, 6206),
         "\n**ERROR** Bad size map [65535x65535]" + in_file},
        {"one byte too many", resized({}, 1), "\n**ERROR** Bad size map [8x6]" + in_file},
        {"one byte missing", resized({}, -1), "\n**ERROR** Bad size map [8x6]" + in_file},
        {"only the header", resized({}, -48), "\n**ERROR** Bad size map [8x6]" + in_file},
        // shorter than four bytes: width and height are read from the bytes
        // there are, a missing byte counting as 0
        {"no byte", {}, "\n**ERROR** Bad size map [0x0]" + in_file},
        {"one byte", {0x05}, "\n**ERROR** Bad size map [5x0]" + in_file},
        {"two bytes", {0x05, 0x01}, "\n**ERROR** Bad size map [261x0]" + in_file},
        {"three bytes", {0x10, 0x00, 0x08}, "\n**ERROR** Bad size map [16x8]" + in_file},
        {"four bytes", {0x08, 0x00, 0x06, 0x00}, "\n**ERROR** Bad size map [8x6]" + in_file},
        // larger than the largest map: refused before it is read; a size cut
        // to 32 bits would pass 4 GB + 100 bytes as 100
        {"one byte above the largest map", map_bytes({.width = 96, .height = 64}),
         "\n**ERROR** Size of file 'm.map' to big (6207 bytes).", 6207},
        {"4 GB and 100 bytes", map_bytes({.width = 96, .height = 64}),
         "\n**ERROR** Size of file 'm.map' to big (4294967396 bytes).", 0x1'0000'0064ULL},
        // start position
        {"start x 0", map_bytes({.start_x = 0, .start_y = 2}), "\n**ERROR** Bad start pos [0,2]" + in_file},
        {"start x at width", map_bytes({.start_x = 8, .start_y = 2}), "\n**ERROR** Bad start pos [8,2]" + in_file},
        {"start y at height", map_bytes({.start_x = 1, .start_y = 6}), "\n**ERROR** Bad start pos [1,6]" + in_file},
        // number of aliens
        {"four aliens", map_bytes({.aliens = 4, .alien_x = {1, 1, 1}}), "\n**ERROR** Bad aliens number (4)" + in_file},
        {"65535 aliens", map_bytes({.aliens = 0xFFFF}), "\n**ERROR** Bad aliens number (65535)" + in_file},
        // aliens
        {"alien x 0", map_bytes({.aliens = 1, .alien_x = {0, 3, 3}, .alien_y = {4, 0, 0}}),
         "\n**ERROR** Bad start 0 alien pos [0,4]" + in_file},
        {"alien x at width", map_bytes({.aliens = 2, .alien_x = {3, 8, 0}, .alien_y = {0, 1, 0}}),
         "\n**ERROR** Bad start 1 alien pos [8,1]" + in_file},
        {"alien y at height", map_bytes({.aliens = 3, .alien_x = {3, 3, 7}, .alien_y = {0, 5, 6}}),
         "\n**ERROR** Bad start 2 alien pos [7,6]" + in_file},
        {"two bad aliens, both reported", map_bytes({.aliens = 3, .alien_x = {0, 2, 9}, .alien_y = {1, 2, 3}}),
         "\n**ERROR** Bad start 0 alien pos [0,1]" + in_file + "\n**ERROR** Bad start 2 alien pos [9,3]" + in_file},
        // the first failing group is the only one reported
        {"bad size before bad start", map_bytes({.width = 2, .height = 4, .start_x = 0}),
         "\n**ERROR** Bad size map [2x4]" + in_file},
        {"bad start before bad count", map_bytes({.start_x = 0, .aliens = 9}), "\n**ERROR** Bad start pos [0,0]" + in_file},
        {"bad count before bad aliens", map_bytes({.aliens = 4, .alien_x = {0, 0, 0}}),
         "\n**ERROR** Bad aliens number (4)" + in_file},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        write_file("m.map", c.map);
        if (c.length != 0) fs::resize_file(dir_ / "m.map", c.length);

        const RunResult result = run({"lib.bin", "m.map"});

        EXPECT_EQ(result.out, prepared("lib.bin", "lib", 1) + c.errors);
        EXPECT_EQ(result.status, EXIT_FAILED);
        EXPECT_FALSE(exists("lib.bin"));
    }
}

TEST_F(Vexbind, FailingLaterMapDeletesLibraryAndStopsTheRun) {
    write_file("good.map", map_bytes({}));
    write_file("bad.map", map_bytes({.start_x = 0}));

    // missing.map is never looked at: the run ends at the first failing map.
    const RunResult result = run({"lib.bin", "good.map", "bad.map", "missing.map"});

    EXPECT_EQ(result.out, prepared("lib.bin", "lib", 3) + linked("good.map") +
                              "\n**ERROR** Bad start pos [0,0] in file 'bad.map'.");
    EXPECT_EQ(result.status, EXIT_FAILED);
    EXPECT_FALSE(exists("lib.bin"));
}

TEST_F(Vexbind, MapThatCannotBeOpenedEndsTheRun) {
    const char* cases[] = {"missing.map", "folder"};  // no such file; a directory
    for (const char* map_path : cases) {
        SCOPED_TRACE(map_path);
        reset();
        fs::create_directories(dir_ / "folder");
        write_file("good.map", map_bytes({}));

        const RunResult result = run({"lib.bin", "good.map", map_path});

        EXPECT_EQ(result.out, prepared("lib.bin", "lib", 2) + linked("good.map") + "\n**ERROR** On opened file '" +
                                  map_path + "'.");
        EXPECT_EQ(result.status, EXIT_FAILED);
        EXPECT_FALSE(exists("lib.bin"));
    }
}

TEST_F(Vexbind, LibraryThatCannotBeCreatedEndsBeforeAnyMap) {
    const char* cases[] = {"nodir/lib.bin", "folder"};  // a missing directory; an existing directory
    for (const char* library_path : cases) {
        SCOPED_TRACE(library_path);
        reset();
        fs::create_directories(dir_ / "folder");

        const RunResult result = run({library_path, "missing.map"});

        EXPECT_EQ(result.out, std::string("\nPrepare library '") + library_path + "' to link.\n**ERROR** On opened file '" +
                                  library_path + "'.");
        EXPECT_EQ(result.status, EXIT_FAILED);
        EXPECT_FALSE(exists("nodir"));
        EXPECT_TRUE(fs::is_directory(dir_ / "folder"));
    }
}

TEST_F(Vexbind, ShortWriteToLibraryDeletesIt) {
    if (test_support::ON_WINDOWS) GTEST_SKIP() << "skipped on the Windows build: wine has no limit on file sizes";
    struct Case {
        const char* what;
        long long limit;         // bytes the library may grow to
        const char* map_path;  // m.map is a good map
    };
    const Case cases[] = {
        // the header does not fit: the run ends before the (missing) map is opened
        {"header", 4, "missing.map"},
        // the header fits, the map does not
        {"map", 10, "m.map"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        write_file("m.map", map_bytes({}));

        const RunResult result = run({"lib.bin", c.map_path}, c.limit);

        EXPECT_EQ(result.out, prepared("lib.bin", "lib", 1) + "\n**ERROR** On write to file 'lib.bin'.");
        EXPECT_EQ(result.status, EXIT_FAILED);
        EXPECT_FALSE(exists("lib.bin"));
    }
}

TEST_F(Vexbind, LibraryThatIsOneOfTheMapsIsRefusedAndTheMapKept) {
    struct Case {
        const char* what;
        const char* library;  // made before the run when it is not m.map itself
        bool hard_link;
    };
    const Case cases[] = {
        {"the same name", "m.map", false},
        {"a hard link", "lib.bin", true},
        {"a symbolic link", "lib.bin", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (test_support::ON_WINDOWS && std::string(c.library) != "m.map" && !c.hard_link) {
            std::cout << "[  SKIPPED ] " << c.what << ": mingw-w64's C++ runtime and wine make no symbolic links\n";
            continue;
        }
        reset();
        const Bytes map = map_bytes({});
        write_file("m.map", map);
        write_file("other.map", map_bytes({.width = 4, .height = 4}));
        if (std::string(c.library) != "m.map") {
            const fs::path library = dir_ / c.library;
            if (c.hard_link)
                fs::create_hard_link(dir_ / "m.map", library);
            else
                fs::create_symlink("m.map", library);
        }

        const RunResult result = run({c.library, "other.map", "m.map"});

        EXPECT_EQ(result.out, std::string("\nPrepare library '") + c.library + "' to link.\n**ERROR** Library '" +
                                  c.library + "' is the same file as map 'm.map'.");
        EXPECT_EQ(result.status, EXIT_FAILED);
        EXPECT_EQ(read_file("m.map"), map);
        EXPECT_TRUE(exists(c.library));
    }
}

TEST_F(Vexbind, MapCountMustFitTheSixteenBitHeader) {
    // The check is the same code on both hosts; wine takes minutes for the
    // 131,072 opens.
    if (test_support::ON_WINDOWS) GTEST_SKIP() << "skipped on the Windows build: 65,536 maps take minutes under wine";
    // In process: 65,536 map names make a long command line.
    const Bytes map = map_bytes({.width = 4, .height = 4});
    write_file("m.map", map);
    const std::string library = (dir_ / "lib.bin").string();
    std::vector<std::string> arguments(65536, (dir_ / "m.map").string());
    arguments[0] = library;

    vexbind::Console accepted;
    EXPECT_EQ(vexbind::run_link(arguments, accepted), EXIT_LINKED);
    const Bytes written = read_file("lib.bin");
    ASSERT_EQ(written.size(), 10 + 65535 * map.size());
    EXPECT_EQ(written[8], 0xFF);
    EXPECT_EQ(written[9], 0xFF);

    arguments.push_back(arguments.back());
    vexbind::Console refused;
    EXPECT_EQ(vexbind::run_link(arguments, refused), EXIT_FAILED);
    EXPECT_EQ(refused.text(), "\nPrepare library '" + library + "' to link.\n**ERROR** Too many map files (65536), at most 65535.");
    EXPECT_EQ(read_file("lib.bin"), written);  // refused before anything was written
}

TEST_F(Vexbind, PipeNamedAsLibraryIsWrittenButNeverDeleted) {
#ifdef TESTS_ON_WINDOWS
    GTEST_SKIP() << "skipped on the Windows build: a FIFO is a POSIX file";
#else
    ASSERT_EQ(mkfifo((dir_ / "pipe").c_str(), 0600), 0);
    const int reader = open((dir_ / "pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    write_file("bad.map", map_bytes({.height = 2}));

    const RunResult result = run({"pipe", "bad.map"});

    EXPECT_EQ(result.out, prepared("pipe", "pipe", 1) + "\n**ERROR** Bad size map [8x2] in file 'bad.map'.");
    EXPECT_EQ(result.status, EXIT_FAILED);
    std::array<char, 16> header{};
    EXPECT_EQ(read(reader, header.data(), header.size()), 10);
    close(reader);
    EXPECT_TRUE(exists("pipe"));
#endif
}

TEST_F(Vexbind, FewerThanTwoArgumentsOrHelpShowUsageAndCreateNothing) {
    // -h and --help are no library names, whatever follows them.
    const std::vector<std::string> cases[] = {{}, {"lib.bin"}, {"-h", "m.map"}, {"--help", "lib.bin", "m.map"}};
    for (const auto& args : cases) {
        SCOPED_TRACE(args.empty() ? "" : args[0]);
        reset();
        const RunResult result = run(args);

        EXPECT_EQ(result.out, USAGE);
        EXPECT_EQ(result.status, EXIT_FAILED);
        EXPECT_TRUE(fs::is_empty(dir_));
    }
}

}  // namespace
