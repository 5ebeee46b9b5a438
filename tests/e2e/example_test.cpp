// The example programs, end to end: examples/demo.a80 is the annotated
// testdata/demo.a80 without its annotations, and both builds of
// examples/variant.a80 give bytes worked out by hand from the instruction
// encodings; each starts at the address that its ENT names.
#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "harness.hpp"

namespace {

using e2e::read_file;

// testdata/demo.a80 is the demo with the bytes of every line beside it: without
// its header lines (";!") and the annotations ("\t; 3E 01") at the line ends
// it must be examples/demo.a80 byte for byte, so that the annotated runner's
// check of every line and of the object file is a check of the example.
std::string without_annotations(const std::string& annotated) {
    std::string plain;
    std::istringstream in(annotated);
    bool first = true;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(";!", 0) == 0) continue;
        const std::size_t at = line.rfind("\t; ");
        if (at != std::string::npos) {
            const std::string tail = line.substr(at + 3);
            bool bytes = !tail.empty();
            for (std::size_t i = 0; i < tail.size(); ++i)
                bytes = bytes && (i % 3 == 2 ? tail[i] == ' ' : std::isxdigit(static_cast<unsigned char>(tail[i])) != 0);
            if (bytes && tail.size() % 3 == 2) line.resize(at);
        }
        plain += (first ? "" : "\n") + line;
        first = false;
    }
    if (!annotated.empty() && annotated.back() == '\n') plain += '\n';
    return plain;
}

TEST(Example, AnnotatedCopyIsTheDemo) {
    const std::string demo = read_file(PROJECT_SOURCE_DIR "/examples/demo.a80");
    const std::string annotated = read_file(PROJECT_SOURCE_DIR "/tests/e2e/testdata/demo.a80");
    ASSERT_FALSE(demo.empty()) << "examples/demo.a80 not found";
    ASSERT_FALSE(annotated.empty()) << "tests/e2e/testdata/demo.a80 not found";
    EXPECT_EQ(without_annotations(annotated), demo);
}

// Run by its own name with the examples' folder as the working directory,
// each example finds what it includes beside it and ends cleanly.
TEST(Example, EachAssemblesInItsOwnFolder) {
    std::map<std::string, std::string> folder;
    std::vector<std::string> sources;
    for (const auto& entry : std::filesystem::directory_iterator(PROJECT_SOURCE_DIR "/examples")) {
        if (!entry.is_regular_file()) continue;
        const std::string name = entry.path().filename().string();
        folder[name] = read_file(entry.path().string());
        if (name.size() > 4 && name.substr(name.size() - 4) == ".a80") sources.push_back(name);
    }
    ASSERT_GE(sources.size(), 4u) << "examples/ not found";
    for (const auto& name : sources) {
        auto r = e2e::run(folder, {name});
        EXPECT_EQ(r.status, 0) << name << "\n" << r.text() << r.err;
        EXPECT_TRUE(r.error_codes().empty()) << name;
    }
}

TEST(Example, DemoStartsAtItsEnt) {
    auto r = e2e::run({{"test.a80", read_file(PROJECT_SOURCE_DIR "/examples/demo.a80")}});
    ASSERT_EQ(r.status, 0) << r.text();
    EXPECT_EQ(r.file("test.bin").size(), 424u);  // #8000 to #81A7
    EXPECT_NE(r.text().find("\nСтарт: 32768\n"), std::string::npos) << r.text();
}

// examples/variant.a80: four expansions of PRINTAT, 15 bytes each:
// LD A,22 (3E 16), RST 16 (D7), LD A,row (3E r), RST 16, LD A,column
// (3E c), RST 16, LD HL,text (21 lo hi), CALL PRSTR (CD lo hi).
// Demo build: PRSTR #8042, TITLE #8049, LINE1 #8057, LINE2 #8071, NOTE #8086.
const char* const VARIANT_DEMO[] = {
    "3E 02", "CD 01 16",                                           // #8000 LD A,2; CALL CHANOPEN
    "3E 16 D7 3E 02 D7 3E 09 D7 21 49 80 CD 42 80",                // #8005 PRINTAT 2,9,TITLE
    "3E 16 D7 3E 05 D7 3E 03 D7 21 57 80 CD 42 80",                // #8014 PRINTAT 5,3,LINE1
    "3E 16 D7 3E 07 D7 3E 03 D7 21 71 80 CD 42 80",                // #8023 PRINTAT 7,3,LINE2
    "3E 16 D7 3E 15 D7 3E 0B D7 21 86 80 CD 42 80",                // #8032 PRINTAT 21,11,NOTE
    "C9",                                                          // #8041 RET
    "7E B7 C8 D7 23 18 F9",                                        // #8042 PRSTR; JR back by 7
    "4F 52 42 41 53 4D 20 4D 41 43 52 4F 53 00",                   // #8049 "ORBASM MACROS"
    "41 20 6D 61 63 72 6F 20 70 72 69 6E 74 73 20 65 76 65 72 79 20 6C 69 6E 65 00",  // #8057
    "49 46 20 73 65 6C 65 63 74 73 20 74 68 65 20 62 75 69 6C 64 00",                 // #8071
    "44 65 6D 6F 20 62 75 69 6C 64 00",                            // #8086 "Demo build"
};
// Full build: the border lines add four bytes after CALL CHANOPEN, so
// everything behind them lies four bytes further: PRSTR #8046, TITLE #804D,
// LINE1 #805B, LINE2 #8075, NOTE #808A.
const char* const VARIANT_FULL[] = {
    "3E 02", "CD 01 16",                                           // #8000
    "3E 04", "D3 FE",                                              // #8005 LD A,GREEN; OUT (BORDER),A
    "3E 16 D7 3E 02 D7 3E 09 D7 21 4D 80 CD 46 80",                // #8009
    "3E 16 D7 3E 05 D7 3E 03 D7 21 5B 80 CD 46 80",                // #8018
    "3E 16 D7 3E 07 D7 3E 03 D7 21 75 80 CD 46 80",                // #8027
    "3E 16 D7 3E 15 D7 3E 0B D7 21 8A 80 CD 46 80",                // #8036
    "C9",                                                          // #8045
    "7E B7 C8 D7 23 18 F9",                                        // #8046
    "4F 52 42 41 53 4D 20 4D 41 43 52 4F 53 00",                   // #804D
    "41 20 6D 61 63 72 6F 20 70 72 69 6E 74 73 20 65 76 65 72 79 20 6C 69 6E 65 00",  // #805B
    "49 46 20 73 65 6C 65 63 74 73 20 74 68 65 20 62 75 69 6C 64 00",                 // #8075
    "46 75 6C 6C 20 62 75 69 6C 64 00",                            // #808A "Full build"
};

TEST(Example, VariantAssemblesBothBuilds) {
    std::ifstream in(PROJECT_SOURCE_DIR "/examples/variant.a80", std::ios::binary);
    std::ostringstream read;
    read << in.rdbuf();
    const std::string demo = read.str();
    const std::string choice = "BUILD\tEQU\tDEMO";
    const std::size_t at = demo.find(choice);
    ASSERT_NE(at, std::string::npos) << "examples/variant.a80 not found, or without its BUILD line";
    std::string full = demo;
    full.replace(at, choice.size(), "BUILD\tEQU\tFULL");

    struct Build {
        const char* name;
        const std::string& text;
        std::span<const char* const> rows;
    } builds[] = {{"demo", demo, VARIANT_DEMO}, {"full", full, VARIANT_FULL}};
    for (const auto& b : builds) {
        auto r = e2e::run({{"test.a80", b.text}});
        ASSERT_EQ(r.status, 0) << b.name << "\n" << r.text();
        std::string expected;
        for (const char* row : b.rows) expected += (expected.empty() ? "" : " ") + std::string(row);
        EXPECT_EQ(e2e::hex(r.file("test.bin")), expected) << b.name;
        EXPECT_NE(r.text().find("\nСтарт: 32768\n"), std::string::npos) << b.name << "\n" << r.text();
    }
}

}  // namespace
