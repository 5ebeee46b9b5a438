// The run sequence: from the command line to the exit status. Banner, source
// name, root file, listing, the two passes, the end-of-run reports, and the
// object files when the run had no errors.
#pragma once

namespace orbasm {

inline constexpr const char* ASSEMBLER_TITLE = "Orbasm Z80 cross-assembler";
inline constexpr const char* ASSEMBLER_VERSION = "2.02 Win";

// The whole run; returns the exit status.
int run_orbasm(int argc, char** argv);

}  // namespace orbasm
