// The global label file: the labels marked global (or every symbol) as EQU
// lines, readable again as source.
#pragma once

namespace orbasm {

bool write_global_labels();

}  // namespace orbasm
