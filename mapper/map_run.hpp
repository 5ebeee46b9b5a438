// orbmap's run: the command line, the two passes of the engine exactly as
// orbasm runs them with the recorder watching, and the map file of a clean
// run. No file of orbasm's is written.
#pragma once

namespace orbmap {

// The whole run: returns the exit status (orbasm's error count, at most
// 255, or 1 when no map could be written).
int run_orbmap(int argc, char** argv);

}  // namespace orbmap
