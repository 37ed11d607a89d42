/*
 * Creates a uniquely named folder under the system's temporary directory, makes it the sketch path
 * and deletes it on destruction. Files have to be written while the object lives, and the sketch
 * path is not put back afterwards.
 */
#pragma once
// A temporary sketch folder whose "data/" the loaders read, removed with its files afterwards.

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "util/paths.h"

class TemporarySketchFolder {
  public:
    TemporarySketchFolder() {
        std::random_device seed;
        root_ = std::filesystem::temp_directory_path() / ("tarnwick-editor-" + std::to_string(seed()));
        std::filesystem::create_directories(root_ / "data");
        ostrel::set_sketch_path(root_.string() + "/");
    }
    ~TemporarySketchFolder() {
        // With an error code, a failed removal is ignored instead of throwing out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    // A copy would delete the folder while the other object still used it.
    TemporarySketchFolder(const TemporarySketchFolder&) = delete;
    TemporarySketchFolder& operator=(const TemporarySketchFolder&) = delete;

    std::string data_file(const std::string& name) const { return (root_ / "data" / name).string(); }
    void write_data_file(const std::string& name, const std::string& contents) const {
        const std::filesystem::path path = root_ / "data" / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << contents;
    }

  private:
    std::filesystem::path root_;
};
