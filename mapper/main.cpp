// orbmap: the address map of a source, assembled by orbasm's engine.
#include "map_run.hpp"

int main(int argc, char** argv) { return orbmap::run_orbmap(argc, argv); }
