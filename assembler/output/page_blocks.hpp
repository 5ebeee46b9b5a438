// Page-block output: every code block (one per ORG of pass 2) in a raw file
// of its own, NAME.B00 to NAME.B63, its bytes taken from the block's page.
#pragma once

#include <string>

namespace orbasm {

// The file name of block k: the base name, ".B" and two decimal digits.
std::string page_block_name(const std::string& base_name, int k);

// Closes the last block and writes the block files for the base name in
// path_buffer; false after a failure, which it has reported. Files already
// written stay when a later one fails.
bool write_page_blocks();

}  // namespace orbasm
