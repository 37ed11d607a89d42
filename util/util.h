#pragma once
// Utility functions: the sketch-facing free functions.
#include "util/colors.h"
#include "util/formatting.h"
