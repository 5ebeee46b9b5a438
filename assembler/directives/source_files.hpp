// Source files and the include stack: loading a source text whole (with the
// CR, LF, NUL that close it), the display names, and entering and leaving an
// included file.
#pragma once

#include <cstdint>
#include <string>

namespace orbasm {

// Loads the file of the given name as file number n. The name is changed in
// place: its own name is lowercased and the extension cut off, so that it
// becomes the base name of the outputs. 0 loaded, 1 not (reported).
std::int16_t load_source_file(std::string& name, std::uint8_t n);

// The include line "*F name": enters the file (loading it in pass 1).
// The cursor then stands at the start of its text.
void include_source_file();

// At the NUL that ends an included text: back to the including file.
// Returns false when the root text has ended.
bool leave_included_file();

}  // namespace orbasm
