/*
 * Chooses a WAV or MP3 decoder by the first bytes of a memory buffer and opens it on a private
 * copy, so the caller may free its data once open_from_memory returns.
 */
#include "audio/AudioFileReader.h"

#include <cstring>

#include "runtime/logging.h"

AudioFileReader::~AudioFileReader() { close(); }

bool AudioFileReader::open_from_memory(const uint8_t* data, size_t size) {
    if (is_open) {
        return false;
    }
    // The WAV test reads bytes 0 to 11, hence at least 12.
    if (data == nullptr || size < 12) {
        ostrel::error("@AudioFileReader: invalid memory buffer");
        return false;
    }
    if (std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WAVE", 4) == 0) {
        type = TYPE_WAV;
        reader = ostrel::detail::make_wav_reader();
    } else if (std::memcmp(data, "ID3", 3) == 0 || (data[0] == 0xFF && data[1] >= 0xE0)) {
        type = TYPE_MP3;
        reader = ostrel::detail::make_mp3_reader();
    } else {
        ostrel::error("@AudioFileReader: unknown in-memory file type");
        return false;
    }
    file_bytes.assign(data, data + size);
    if (reader->open_memory(file_bytes.data(), file_bytes.size())) {
        is_open = true;
        return true;
    }
    reader.reset();
    // Swapping with an empty vector releases the memory, which clear() need not do.
    std::vector<uint8_t>().swap(file_bytes);
    ostrel::error("@AudioFileReader: error opening in-memory buffer");
    return false;
}

void AudioFileReader::close() {
    if (reader) {
        if (is_open) {
            // The decoder closes before the bytes it reads are released.
            reader->close();
        }
        reader.reset();
    }
    std::vector<uint8_t>().swap(file_bytes);
    is_open = false;
}
