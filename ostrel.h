#pragma once
// The ostrel framework: every subsystem's public header.
#include "runtime/runtime.h"
#include "util/util.h"
