#pragma once
// A small mono 32-bit float WAV writer and reader, so the tests can look at speech as a file.
#include <filesystem>
#include <vector>

bool write_wav_float(const std::filesystem::path& path, const std::vector<float>& frames, int sample_rate);
bool read_wav_float(const std::filesystem::path& path, std::vector<float>& frames, int& sample_rate);
