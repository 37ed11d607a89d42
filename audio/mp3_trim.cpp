#include "audio/mp3_trim.h"

#include <cstring>

namespace ostrel {

namespace {

// A layer III decoder's own output lags the encoder's input by this many frames.
constexpr uint64_t decoder_delay = 529;

uint32_t big_endian_32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           p[3];
}

}  // namespace

Mp3Trim read_mp3_trim(const uint8_t* data, size_t size) {
    Mp3Trim trim;
    size_t at = 0;
    if (size >= 10 && std::memcmp(data, "ID3", 3) == 0) {
        // An ID3v2 tag: its size is stored in 7-bit bytes, a footer adds 10 bytes.
        if ((data[6] | data[7] | data[8] | data[9]) & 0x80) return trim;
        const size_t tag = static_cast<size_t>(data[6]) << 21 | static_cast<size_t>(data[7]) << 14 |
                           static_cast<size_t>(data[8]) << 7 | data[9];
        at = 10 + tag + ((data[5] & 0x10) ? 10 : 0);
    }
    if (at >= size || size - at < 4) return trim;
    const uint8_t* header = data + at;
    const unsigned version = (header[1] >> 3) & 3;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    const unsigned layer = (header[1] >> 1) & 3;    // 1: layer III
    const unsigned bitrate = header[2] >> 4, rate = (header[2] >> 2) & 3;
    if (header[0] != 0xFF || (header[1] & 0xE0) != 0xE0 || version == 1 || layer != 1 || bitrate == 0 ||
        bitrate == 15 || rate == 3)
        return trim;
    const bool mpeg1 = version == 3;
    const bool mono = (header[3] >> 6) == 3;
    const bool crc = (header[1] & 1) == 0;
    const size_t side_info = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    size_t tag = at + 4 + (crc ? 2 : 0) + side_info;
    if (tag >= size || size - tag < 8) return trim;
    if (std::memcmp(data + tag, "Xing", 4) != 0 && std::memcmp(data + tag, "Info", 4) != 0) return trim;
    const uint32_t flags = big_endian_32(data + tag + 4);
    tag += 8 + ((flags & 1) ? 4 : 0) + ((flags & 2) ? 4 : 0) + ((flags & 4) ? 100 : 0) + ((flags & 8) ? 4 : 0);
    // The information frame carries no sound, yet decodes as a frame of silence.
    trim.leading = mpeg1 ? 1152 : 576;
    if (tag >= size || size - tag < 24) return trim;
    const uint8_t* lame = data + tag;
    if (std::memcmp(lame, "LAME", 4) != 0 && std::memcmp(lame, "Lavc", 4) != 0 && std::memcmp(lame, "Lavf", 4) != 0)
        return trim;
    const uint64_t delay = static_cast<uint64_t>(lame[21]) << 4 | lame[22] >> 4;
    const uint64_t padding = static_cast<uint64_t>(lame[22] & 0x0F) << 8 | lame[23];
    trim.leading += delay + decoder_delay;
    trim.trailing = padding > decoder_delay ? padding - decoder_delay : 0;
    return trim;
}

}  // namespace ostrel
