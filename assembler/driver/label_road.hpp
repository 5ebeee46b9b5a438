// The label road: pass 1 records each label line that it defines, with the
// address and page it gave the label there; pass 2 checks that it places
// each of them the same way (error 49), so that no reference can use pass
// 1's value of a label that pass 2 put elsewhere. Each divergence is
// reported once, at the label line where it starts.
#pragma once

#include <cstdint>

namespace orbasm {

// Pass 1, at a label line whose label it has just defined with value.
void record_label_step(std::uint16_t value);
// Pass 1, at the end of the text: the address that pass 2 must end on.
void record_road_end();

// Pass 2, before its first line.
void start_road_walk();
// Pass 2, at a label line that it assembles; the cursor is on the label and
// is left after it.
void follow_label_step();
// Pass 2, at a label line of a part that it skips; the same for the cursor.
void pass_label_step();
// Pass 2, at the end of the text: steps that it never met, and the address
// it ends on.
void check_road_end();

}  // namespace orbasm
