// Arbitrary bytes as an audio file: the in-memory reader (sniffing, decoding, seeking) and the
// one-call decoders behind loadSample.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/AudioFileReader.h"
#include "audio/audio_decoding.h"
#include "runtime/logging.h"

// Sends each input first through the streaming reader, with reads, a seek and a rewind, and then
// through both whole-file decoders, whatever format the bytes resemble.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A static initialiser runs once per process, so the hook is installed on the first input
    // only.
    static const bool quiet = [] {
        ostrel::set_error_log_hook([](const std::string&) {});
        return true;
    }();
    (void)quiet;

    AudioFileReader file;
    if (file.open_from_memory(data, size)) {
        AudioFileReader::Reader* d = file.decoder();
        const int channels = d->channels();
        // The upper limit keeps a claimed channel count from driving the allocation: 64 channels
        // make 16384 floats.
        if (channels > 0 && channels <= 64) {
            std::vector<float> out(static_cast<size_t>(channels) * 256);
            for (int i = 0; i < 64 && !d->at_end(); ++i) {
                if (d->read(256, out.data()) == 0) break;
            }
            d->seek(d->total_frames() / 2);
            d->read(256, out.data());
            d->rewind();
            (void)d->position();
            (void)d->sample_rate();
        }
    }
    file.close();

    for (bool wav : {true, false}) {
        const ostrel::DecodedAudio decoded =
            wav ? ostrel::decode_wav_memory(data, size) : ostrel::decode_mp3_memory(data, size);
        if (decoded.samples != nullptr && decoded.frames > 0) {
            // Touches the far end of the buffer, index 199 for 100 stereo frames; volatile keeps
            // the read from being optimised away.
            volatile float last = decoded.samples[decoded.frames * decoded.channels - 1];
            (void)last;
        }
        ostrel::free_decoded_samples(decoded.samples);
    }
    return 0;
}
