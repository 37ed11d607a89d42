#pragma once
// The ostrel framework: every subsystem's public header.
#include "runtime/runtime.h"
#include "util/util.h"
#include "audio/audio.h"
#include "documents/documents.h"
#include "graphics/graphics.h"
#include "tables/tables.h"
