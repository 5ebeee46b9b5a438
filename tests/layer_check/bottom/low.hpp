// A fixture of the layer check: a bottom layer that includes the layer above it.
#pragma once

#include "top/high.hpp"
