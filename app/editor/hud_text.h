#pragma once
// The short texts of the head-up display, the parameter list and the selection summary.
// `project_name_from_path` lives with the shell's project state (app/shell/project_editor_state.h).

#include <locale>
#include <sstream>
#include <string>

class TweakParameter;

// The parts written one after another with the stream's default formatting, no separator.
template <typename... Parts>
std::string build_text(const Parts&... parts) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    (out << ... << parts);
    return out.str();
}

// The parameter's value as the parameter list shows it.
std::string format_tweak_value(const TweakParameter& parameter);
