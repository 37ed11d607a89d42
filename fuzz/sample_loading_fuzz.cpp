// Arbitrary bytes as a sample file, loaded the way the sample library loads one: header checks,
// decoding within the memory limit, the MP3 information frame, the conversion to another rate.
// The first byte picks the kind of file and the rate to convert to; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "audio/mp3_trim.h"
#include "fuzz_support.h"
#include "util/sample_loading.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        silence_logs_once();
        ostrel::set_error_log_hook([](const std::string&) {});
        // Small enough that no input makes the fuzzer run out of memory.
        ostrel::set_sample_memory_limit(size_t{32} << 20);
        return true;
    }();
    (void)quiet;
    if (size < 1) return 0;
    static const unsigned rates[] = {1000, 8000, 22050, 44100, 48000, 96000, 192000, 384000};
    const bool wav = (data[0] & 1) != 0;
    const unsigned rate = rates[(data[0] >> 1) % 8];
    ostrel::read_mp3_trim(data + 1, size - 1);
    ostrel::SamplerT<float>* sample = ostrel::load_sample_from_memory(data + 1, size - 1, wav, "fuzz", rate);
    if (sample != nullptr) {
        if (sample->length > 0) {
            volatile float last = sample->buffer[sample->length - 1];
            (void)last;
        }
        delete sample;
    }
    return 0;
}
