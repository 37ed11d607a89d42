#pragma once
// Stand-ins for the utility loaders until they exist: the same lookup order and messages.

#include <string>

namespace ostrel::detail {

std::string document_sketch_path();
std::string document_data_path(const std::string& path);
std::string document_load_string(const std::string& path);
bool document_save_string(const std::string& path, const std::string& text);

}  // namespace ostrel::detail
