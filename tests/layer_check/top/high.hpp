// A fixture of the layer check: the top layer, which may include the bottom one.
#pragma once

#include "bottom/low.hpp"
