// orbasm: the Z80 cross-assembler's entry point.
#include "driver/run_sequence.hpp"

int main(int argc, char** argv) { return orbasm::run_orbasm(argc, argv); }
