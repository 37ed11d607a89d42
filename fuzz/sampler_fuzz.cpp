// A sampler's playback fields come from project files (through the generator's limits) and
// from the performer. Whatever they hold, the playback step must read only inside the buffer,
// and a sampler generator must load any record and play it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/model/TarnwickGeneratorSampler.h"
#include "documents/json_parser.h"
#include "quiet_logs.h"

namespace {

struct Reader {
    const uint8_t* data;
    size_t size;
    template <typename T>
    T take() {
        T v{};
        const size_t n = size < sizeof(T) ? size : sizeof(T);
        std::memcpy(&v, data, n);
        data += n;
        size -= n;
        return v;
    }
};

void play_raw_fields(Reader in) {
    const int length = in.take<uint8_t>() % 64;
    // Exactly length frames on the heap, so any read past either end is caught.
    float* buffer = length > 0 ? new float[static_cast<size_t>(length)] : nullptr;
    for (int i = 0; i < length; ++i) buffer[i] = static_cast<float>(i % 7) - 3.0f;
    ostrel::SamplerT<float> s(buffer, length, 48000.0f);
    s.owns_buffer = true;
    s.start = in.take<int16_t>();
    s.end = in.take<int16_t>();
    s.loop_start = in.take<int16_t>();
    s.loop_end = in.take<int16_t>();
    s.crossfade = in.take<int16_t>();
    s.edge_fade = in.take<int16_t>();
    s.interpolation = in.take<uint8_t>() % 4;
    const uint8_t flags = in.take<uint8_t>();
    s.loop = flags & 1;
    s.forward = flags & 2;
    s.equal_power = flags & 4;
    s.playing = true;
    s.position = in.take<double>();
    s.step = in.take<double>();
    for (int i = 0; i < 256; ++i) s.process();
}

void load_generator(const uint8_t* data, size_t size) {
    std::unique_ptr<ostrel::JSONObject> json;
    try {
        json = ostrel::json_parser(std::string(reinterpret_cast<const char*>(data), size)).parse_root_object();
    } catch (const ostrel::json_parse_error&) {
        return;
    }
    if (!json) return;
    constexpr int length = 300;
    auto* buffer = new float[length];
    for (int i = 0; i < length; ++i) buffer[i] = static_cast<float>(i % 11) * 0.1f;
    auto* sample = new ostrel::SamplerT<float>(buffer, length, 48000.0f);
    sample->owns_buffer = true;
    sample->name = "s";
    TarnwickGeneratorSampler g(sample, 48000.0f, "");
    g.from_json(*json);
    for (int i = 0; i < 600; ++i) {
        if (i == 100) g.note_on();
        g.process();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    silence_warnings_once();
    if (size < 1) return 0;
    if (data[0] & 1) {
        play_raw_fields(Reader{data + 1, size - 1});
    } else {
        load_generator(data + 1, size - 1);
    }
    return 0;
}
