#include "app/shell/project_editor_state.h"

#include <filesystem>

#include "app/model/TarnwickGenerator.h"
#include "app/model/TarnwickListener.h"
#include "app/model/TarnwickManipulator.h"
#include "app/model/TarnwickTransporter.h"
#include "runtime/logging.h"

TarnwickOSC* osc_input = nullptr;

void reset_editor_state() {
    selected_entity = nullptr;
    multi_selection.clear();
    mouse_press_pending = false;
    mouse_drag_pending = false;
}

void set_entity_muted(TarnwickEntity* entity, bool muted) {
    if (auto* generator = dynamic_cast<TarnwickGenerator*>(entity)) {
        generator->mute = muted;
    } else if (auto* manipulator = dynamic_cast<TarnwickManipulator*>(entity)) {
        manipulator->mute = muted;
    } else if (auto* listener = dynamic_cast<TarnwickListener*>(entity)) {
        listener->muted = muted;
    } else if (auto* transporter = dynamic_cast<TarnwickTransporter*>(entity)) {
        transporter->set_muted(muted);
    }
}

bool entity_muted(TarnwickEntity* entity) {
    if (auto* generator = dynamic_cast<TarnwickGenerator*>(entity)) return generator->mute;
    if (auto* manipulator = dynamic_cast<TarnwickManipulator*>(entity)) return manipulator->mute;
    if (auto* listener = dynamic_cast<TarnwickListener*>(entity)) return listener->muted;
    if (auto* transporter = dynamic_cast<TarnwickTransporter*>(entity)) return transporter->muted;
    return false;
}

std::string project_name_from_path(const std::string& folder) {
    if (folder.empty()) return "";
    std::string name = std::filesystem::path(folder).lexically_normal().filename().string();
    if (name.empty()) name = std::filesystem::path(folder).lexically_normal().parent_path().filename().string();
    const std::string suffix = ".tarnwick";
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name.resize(name.size() - suffix.size());
    return name;
}
