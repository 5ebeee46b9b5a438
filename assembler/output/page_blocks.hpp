// Page-block output: every code block (one per ORG of pass 2) in a raw file
// of its own, NAME.B00 to NAME.B63, its bytes taken from the block's page.
#pragma once

#include <string>

#include "output/output_file.hpp"

namespace orbasm {

inline constexpr const char* PAGE_BLOCK_EXTENSION = ".B";

// The file name of block k: the base name, ".B" and two decimal digits.
std::string page_block_name(const std::string& base_name, int k);

// Closes the last block and writes the block files of the target's base
// name; false after a failure, which it has reported. Files already written
// stay when a later one fails.
bool write_page_blocks(const OutputTarget& target);

}  // namespace orbasm
