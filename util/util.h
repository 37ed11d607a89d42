#pragma once
// Utility functions: the sketch-facing free functions.
#include "util/colors.h"
#include "util/data_uri.h"
#include "util/files.h"
#include "util/formatting.h"
#include "util/paths.h"
