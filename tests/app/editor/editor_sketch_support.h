#pragma once
// What the editor's window sketches set up before the instrument starts.

#include <filesystem>

#include "app/editor/editor_state.h"
#include "app/shell/AppState.h"
#include "app/shell/app_globals.h"
#include "app/shell/project.h"
#include "ostrel.h"
#include "runtime/OstrelSettings.h"

namespace editor_sketch {

// The sketch's folder with the data files the instrument reads linked in and its resource folder
// inside, the example project to open, a window of 960 x 540, and none of the state a
// performer's own resource folder holds.
inline void prepare(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder / "data");
    const std::filesystem::path source(OSTREL_TEST_DATA_DIR);
    for (const char* name : {"tarnwick-entity-icons.png", "tarnwick-cursor.png"}) {
        std::filesystem::create_symlink(source / ".." / "data" / name, folder / "data" / name);
    }
    for (const char* name : {"JetBrainsMono-Thin.ttf", "JetBrainsMono-ThinItalic.ttf"}) {
        std::filesystem::create_symlink(std::filesystem::path(OSTREL_FONTS_DIR) / name, folder / "data" / name);
    }
    ostrel::set_sketch_path(folder.string() + "/");
    resource_folder = (folder / "resources").string();
    startup_project = (source / ".." / "examples" / "clockwork-cathedral.tarnwick").string();
    window_width = 960;
    window_height = 540;
    ostrel::size(window_width, window_height);
    ostrel::quit_on_escape = false;
    app_state = AppState{};
}

}  // namespace editor_sketch
