#include "app/editor/hud_text.h"

#include "app/model/TweakParameter.h"

// The parameter type already carries the display rule (formatter, then the kind's own text).
std::string format_tweak_value(const TweakParameter& parameter) { return parameter.shown_text(); }
