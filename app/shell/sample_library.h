#pragma once
// The samples a project can play: the library's "samples" folder and the project's own
// "samples" folder, scanned by name, loaded once and shared by the sampler generators.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "audio/SamplerT.h"

// Whether path is root or lies below it, element by element; give both in canonical form.
bool path_lies_within(const std::filesystem::path& path, const std::filesystem::path& root);

// The ".wav" and ".mp3" files directly in folder, by name (the file name without its extension)
// in byte order, each with its absolute path. Empty when the folder does not exist. With a
// folder to stay within (a project's), a file that links out of it is left out with a warning.
std::map<std::string, std::string> scan_samples(const std::string& folder, const std::string& within = "");

// The most memory, in bytes, that the loaded samples may take together: a quarter of the
// machine's memory, between 256 MB and 2 GB. A sample that would go beyond what is left is
// skipped with a warning naming it, the size and what is left. Tests set their own (0: the machine's).
size_t sample_library_memory_limit();
void set_sample_library_memory_limit(size_t bytes);

// Loads the library's samples, those of the project folder (when given) replacing library
// samples of the same name, into result, in name order.
void load_samples(std::vector<ostrel::SamplerT<float>*>& result, const std::string& project_folder);

// The names of loaded_samples, in their order.
std::vector<std::string> sample_names();

// A new sampler that plays the named sample's buffer without owning it; null when no sample of
// that name is loaded.
ostrel::SamplerT<float>* make_sampler_for_sample(const std::string& name);
ostrel::SamplerT<float>* make_sampler_for_sample_in(const std::vector<ostrel::SamplerT<float>*>& samples,
                                                    const std::string& name);

// Deletes every sampler (and the buffers they own) and empties the vector.
void clear_samplers(std::vector<ostrel::SamplerT<float>*>& samplers);
