#pragma once
// Utility functions: the sketch-facing free functions.
#include "util/audio_settings.h"
#include "util/clock.h"
#include "util/colors.h"
#include "util/data_uri.h"
#include "util/files.h"
#include "util/formatting.h"
#include "util/noise.h"
#include "util/obj_loading.h"
#include "util/paths.h"
#include "util/random.h"
#include "util/sample_loading.h"
#include "util/table_io.h"
