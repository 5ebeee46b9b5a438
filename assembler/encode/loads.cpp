#include "encode/loads.hpp"

#include "encode/mnemonic_table.hpp"

namespace orbasm {

std::int16_t handle_ld() { return handle_unavailable(); }

}  // namespace orbasm
