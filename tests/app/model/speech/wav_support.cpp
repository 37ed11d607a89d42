/*
 * Writes a vector of floats as a mono 32-bit float WAV and reads such a file back. Both directions
 * go through byte helpers that spell out little-endian order, so the result does not depend on the
 * host's byte order. The writer lays down a fixed 44-byte header, and the reader looks for its
 * fields at those same offsets, so the two must change together.
 */
#include "wav_support.h"

#include <cstdint>
#include <cstring>
#include <fstream>

namespace {

void put32(std::ofstream& out, uint32_t v) {
    const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    out.write(reinterpret_cast<const char*>(b), 4);
}

void put16(std::ofstream& out, uint16_t v) {
    const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    out.write(reinterpret_cast<const char*>(b), 2);
}

uint32_t get32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t get16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

}  // namespace

bool write_wav_float(const std::filesystem::path& path, const std::vector<float>& frames, int sample_rate) {
    std::ofstream out(path, std::ios::binary);
    if (!out) return false;
    const auto data_bytes = static_cast<uint32_t>(frames.size() * 4);
    out.write("RIFF", 4);
    // The RIFF size leaves out its own 8 leading bytes: 44 - 8 = 36, plus the data.
    put32(out, 36 + data_bytes);
    out.write("WAVEfmt ", 8);
    put32(out, 16);
    put16(out, 3);  // IEEE float
    put16(out, 1);
    put32(out, static_cast<uint32_t>(sample_rate));
    put32(out, static_cast<uint32_t>(sample_rate) * 4);
    put16(out, 4);
    put16(out, 32);
    out.write("data", 4);
    put32(out, data_bytes);
    for (float f : frames) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        // The float's bit pattern is stored, so a frame comes back bit for bit.
        put32(out, bits);
    }
    return static_cast<bool>(out);
}

bool read_wav_float(const std::filesystem::path& path, std::vector<float>& frames, int& sample_rate) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 44 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return false;
    // Offsets 20, 22 and 34 hold format, channel count and bits per sample.
    if (get16(&bytes[20]) != 3 || get16(&bytes[22]) != 1 || get16(&bytes[34]) != 32) return false;
    sample_rate = static_cast<int>(get32(&bytes[24]));
    const uint32_t data_bytes = get32(&bytes[40]);
    // The sum is made in size_t, so a huge stated length does not wrap on 64-bit hosts and pass
    // the check.
    if (std::memcmp(&bytes[36], "data", 4) != 0 || 44 + static_cast<size_t>(data_bytes) > bytes.size()) return false;
    frames.resize(data_bytes / 4);
    for (size_t k = 0; k < frames.size(); ++k) {
        const uint32_t bits = get32(&bytes[44 + 4 * k]);
        std::memcpy(&frames[k], &bits, 4);
    }
    return true;
}
