#include "app/shell/project_editor_state.h"

#include <filesystem>

TarnwickOSC* osc_input = nullptr;

std::string project_name_from_path(const std::string& folder) {
    if (folder.empty()) return "";
    std::string name = std::filesystem::path(folder).lexically_normal().filename().string();
    if (name.empty()) name = std::filesystem::path(folder).lexically_normal().parent_path().filename().string();
    const std::string suffix = ".tarnwick";
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name.resize(name.size() - suffix.size());
    return name;
}
