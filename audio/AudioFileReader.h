#pragma once
// A WAV or MP3 file held in memory, decoded to interleaved 32-bit float frames on request.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AudioFileReader {
  public:
    // One decoder. Deleting it does not close it: closing is the owner's task.
    class Reader {
      public:
        virtual ~Reader() = default;
        virtual bool open(const std::string& path) = 0;
        virtual bool open_memory(const void* data, size_t size) = 0;
        virtual void close() = 0;
        // out has room for frames x channels() floats.
        virtual int read(int frames, float* out) = 0;
        virtual bool rewind() = 0;
        virtual bool seek(int frame) = 0;
        virtual int channels() = 0;
        virtual int total_frames() = 0;
        virtual int position() = 0;
        virtual bool at_end() = 0;
        virtual int sample_rate() = 0;
    };
    // Defined beside the decoders they wrap.
    class WAVReader;
    class MP3Reader;

    static constexpr int TYPE_NONE = 0;
    static constexpr int TYPE_WAV = 1;
    static constexpr int TYPE_MP3 = 2;

    AudioFileReader() = default;
    ~AudioFileReader();
    AudioFileReader(const AudioFileReader&) = delete;
    AudioFileReader& operator=(const AudioFileReader&) = delete;

    // Recognises the kind from the first 12 bytes and opens a decoder on a private copy.
    bool open_from_memory(const uint8_t* data, size_t size);
    void close();

    // The open decoder, or null.
    Reader* decoder() const { return reader.get(); }

    bool is_open = false;
    std::unique_ptr<Reader> reader;
    int type = TYPE_NONE;
    std::vector<uint8_t> file_bytes;
};

namespace ostrel::detail {
// Made where the decoders' types are visible.
std::unique_ptr<AudioFileReader::Reader> make_wav_reader();
std::unique_ptr<AudioFileReader::Reader> make_mp3_reader();
}  // namespace ostrel::detail
