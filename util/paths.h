#pragma once
// Where files live: the sketch folder (the executable's folder unless set), the data folder
// "data/" inside it, existence tests, searches and folder listings. Paths are POSIX: a path
// that starts with "/" is absolute.

#include <string>
#include <vector>

namespace ostrel {

// Protocols for which a download would be attempted; nothing adds to it, downloading is off.
extern std::vector<std::string> supported_url_protocols;

std::string sketchPath();
std::string sketchPath(const std::string& path);
// The value is used as a prefix as it stands, so it should end with "/".
void set_sketch_path(const std::string& path);
std::string dataPath(const std::string& path);
std::string resolve_output_path(const std::string& path);

bool file_exists(const std::string& path);
bool data_file_exists(const std::string& path);
bool directory_exists(const std::string& path);
std::string find_file_in_folders(const std::vector<std::string>& folders, const std::string& name);
std::string find_file_in_PATH(const std::string& name);

// The executable's folder with a trailing "/", or an empty string.
std::string get_library_location();
std::vector<std::string> listFiles(const std::string& folder, const std::string& extension, bool sorted);
bool is_url(const std::string& path);

}  // namespace ostrel
