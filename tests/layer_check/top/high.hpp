// A fixture of the layer check: the top layer, which may include the bottom
// one but no folder outside the order.
#pragma once

#include "bottom/low.hpp"
#include "elsewhere/other.hpp"
