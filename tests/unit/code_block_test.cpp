// The code block table that ORG fills in pass 2, in process: a whole run on
// a source held in memory, then the table as the output stage finds it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/pass_loop.hpp"
#include "scan/assembly_state.hpp"

namespace {

using orbasm::state;

// Assembles the lines (both passes when pass 1 is clean) and returns the
// error count.
int assemble(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    state = orbasm::AssemblyState{};
    state.sources.texts[0] = orbasm::SourceText::of(text);  // and an empty last line
    state.sources.file_names[0] = "test";
    state.sources.root_loaded = true;
    orbasm::init_assembly();
    if (orbasm::run_first_pass() == 0) orbasm::run_second_pass();
    return state.error_count;
}

struct Block {
    std::uint16_t start, page;
    std::uint32_t length;
};

struct BlockCase {
    const char* what;
    std::vector<std::string> lines;
    std::vector<Block> closed;  // every block but the last, which stays open
    Block open;
};

TEST(CodeBlocks, OnePerOrgOfPassTwo) {
    const BlockCase cases[] = {
        {"two ORGs", {"\tORG #8000", "\tDEFS 5", "\tORG #9000", "\tDEFS 3"}, {{0x8000, 0, 5}}, {0x9000, 0, 0}},
        {"the length wraps past the top", {"\tORG #FFFE", "\tDEFS 2", "\tORG #4000"}, {{0xFFFE, 0, 2}}, {0x4000, 0, 0}},
        {"a block from 0 that filled the address space is 65536 bytes, not 0",
         {"\tORG 0", "\tDEFS 65535", "\tNOP", "\tORG #8000"}, {{0, 0, 65536}}, {0x8000, 0, 0}},
        {"the page is taken when the block opens",
         {"*P7", "\tORG #C000", "*P3", "\tDEFB 1", "\tORG #C100", "\tDEFB 2"}, {{0xC000, 7, 1}}, {0xC100, 3, 0}},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(assemble(c.lines), 0) << c.what;
        ASSERT_EQ(state.block_count, int(c.closed.size())) << c.what;
        for (std::size_t i = 0; i < c.closed.size(); ++i) {
            EXPECT_EQ(state.code_blocks[i].start, c.closed[i].start) << c.what;
            EXPECT_EQ(state.code_blocks[i].page, c.closed[i].page) << c.what;
            EXPECT_EQ(state.code_blocks[i].length, c.closed[i].length) << c.what;
        }
        const auto last = static_cast<std::size_t>(state.block_count);
        EXPECT_EQ(state.code_blocks[last].start, c.open.start) << c.what;
        EXPECT_EQ(state.code_blocks[last].page, c.open.page) << c.what;
        EXPECT_EQ(state.code_blocks[last].length, 0) << c.what;
    }
}

TEST(CodeBlocks, NoneWithoutPassTwoOrOrg) {
    EXPECT_EQ(assemble({"\tDEFB 1"}), 0);
    EXPECT_EQ(state.block_count, -1);
    // An error in pass 1: pass 2 never runs, and pass 1 opens no block.
    EXPECT_EQ(assemble({"\tORG #8000", "\tDEFS LATER", "LATER\tNOP"}), 1);
    EXPECT_EQ(state.block_count, -1);
}

TEST(CodeBlocks, SixtyFourFitTheTable) {
    std::vector<std::string> lines;
    for (int i = 0; i < 64; ++i) lines.push_back("\tORG " + std::to_string(0x8000 + 16 * i) + "\r\n\tDEFS " + std::to_string(i));
    ASSERT_EQ(assemble(lines), 0);
    ASSERT_EQ(state.block_count, 63);
    EXPECT_EQ(state.code_blocks[63].start, 0x8000 + 16 * 63);
    EXPECT_EQ(state.code_blocks[62].length, 62);
}

}  // namespace
