#pragma once
// Reading and writing whole resources. Reads accept "data:" URIs, "file:///" URLs and names
// looked up in the data folder, the sketch folder and as given; writes land in the sketch folder
// (missing folders are created). Failures are logged and answered with an empty result or false.

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace ostrel {

std::vector<uint8_t> loadBytes(const std::string& path);
std::vector<uint8_t> loadBytesFromURL(const std::string& url);
// The bytes of a resource the image and font loaders read: a "data:" URI decoded, a "file:///"
// URL read as it is, any other name looked up in the data folder only. A file that is not there
// gives no bytes and no message, so each loader reports it once in its own words.
std::vector<uint8_t> load_resource_bytes(const std::string& path);
std::string loadString(const std::string& path);
std::vector<std::string> loadStrings(const std::string& path);

// Each returns false, after the "Failed to write to file: " warning, when the file could not be
// opened or a write to it failed.
bool saveString(const std::string& path, const std::string& content, bool append = false);
bool saveStrings(const std::string& path, const std::vector<std::string>& lines, bool append = false);
bool saveBytes(const std::string& path, const std::vector<uint8_t>& bytes, bool append = false);

std::vector<std::string> split_lines(const std::string& text);

// The system's words for an error number (errno), as the messages that quote a failure give them.
std::string system_reason(int error);

namespace detail {
// Streams take their counts as signed numbers; writing in chunks keeps huge buffers whole.
constexpr size_t write_chunk_size = size_t{1} << 30;
void write_in_chunks(std::ostream& out, const uint8_t* data, size_t size, size_t chunk = write_chunk_size);
}  // namespace detail

}  // namespace ostrel
