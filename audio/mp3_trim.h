#pragma once
// Where the real samples of an MP3 begin and end in a decoder's output, from the information
// frame ("Xing" or "Info", with the LAME extension) that encoders put first in a file.

#include <cstddef>
#include <cstdint>

namespace ostrel {

// Frames of the decoder's output before the first and after the last real sample; both 0 when
// the file has no information frame.
struct Mp3Trim {
    uint64_t leading = 0;
    uint64_t trailing = 0;
};

Mp3Trim read_mp3_trim(const uint8_t* data, size_t size);

}  // namespace ostrel
