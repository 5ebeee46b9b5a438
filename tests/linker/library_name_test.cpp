// The library name formed from the library path.
#include <gtest/gtest.h>

#include <string>

#include "map_format.hpp"

namespace {

TEST(LibraryName, FromLastSeparatorToFirstDotAtMostEightCharacters) {
    struct Case {
        const char* path;
        const char* name;
    };
    const Case cases[] = {
        {"C:\\GAME\\LEVELS.LIB", "\\LEVELS"},   // separator kept, extension cut
        {"LONGLIBRARYNAME.BIN", "LONGLIBR"},     // cut to 8
        {"levels", "levels"},                    // no separator, no dot: whole path
        {"NODOTNAMELONG", "NODOTNAM"},
        {"out/levels.lib", "/levels"},           // '/' separates like '\'
        {"a\\b/c.lib", "/c"},                    // the last separator of either kind
        {"a/b\\c.lib", "\\c"},
        {"dir.v2/maps", "/maps"},                // a dot before the separator does not count
        {"a.b.c", "a"},                          // cut at the first dot
        {"/verylongname", "/verylon"},           // 8 characters, the separator among them
        {".lib", ""},
        {"out/", "/"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vexbind::library_name(c.path), c.name) << "path: " << c.path;
    }
}

TEST(LibraryHeader, NamePaddedWithNulsThenCountLittleEndian) {
    using Bytes = std::array<uint8_t, vexbind::LIBRARY_HEADER_SIZE>;
    EXPECT_EQ(vexbind::encode_library_header({"\\LEVELS", 3}),
              (Bytes{'\\', 'L', 'E', 'V', 'E', 'L', 'S', 0, 3, 0}));
    EXPECT_EQ(vexbind::encode_library_header({"LONGLIBR", 0x1234}),
              (Bytes{'L', 'O', 'N', 'G', 'L', 'I', 'B', 'R', 0x34, 0x12}));
    EXPECT_EQ(vexbind::encode_library_header({"", 0}), Bytes{});
}

}  // namespace
