#pragma once
// Shared by the utility tests: captured warnings and errors, and a fresh temporary folder that is
// the sketch folder while a test runs.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "runtime/logging.h"
#include "support/log_capture.h"
#include "util/paths.h"

class SketchFolderTest : public ::testing::Test {
  protected:
    std::filesystem::path root;
    std::string base;  // the sketch folder with its trailing "/"

    void SetUp() override {
        std::random_device seed;
        root = std::filesystem::temp_directory_path() / ("ostrel-util-" + std::to_string(seed()));
        std::filesystem::create_directories(root / "data");
        base = root.string() + "/";
        ostrel::set_sketch_path(base);
    }
    void TearDown() override {
        ostrel::set_sketch_path("");
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    void write(const std::string& relative, const std::string& content) const {
        const auto path = root / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }
    static std::string read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};
