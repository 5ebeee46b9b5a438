// The global label file: the labels marked global (or every symbol) as EQU
// lines, readable again as source.
#pragma once

#include "output/output_file.hpp"

namespace orbasm {

bool write_global_labels(const OutputTarget& target);

}  // namespace orbasm
