// Speech text comes from the performer and from project files: any bytes, as English text or as
// phoneme codes, with any voice, must synthesise without reading or writing outside a buffer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/model/speech/SpeechState.h"
#include "app/model/speech/synthesize_speech.h"
#include "app/model/speech/text_to_phonemes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    SpeechVoice voice;
    voice.speed = data[0];
    voice.pitch = data[1];
    voice.mouth = data[2];
    voice.throat = data[3];
    voice.sing = data[4] & 1;
    voice.phonemes = data[4] & 2;
    // Long texts only repeat what the reciter and the parser already cut; keep runs short.
    voice.text.assign(reinterpret_cast<const char*>(data + 5), std::min<size_t>(size - 5, 1100));

    std::string buffer = voice.text + "[";
    text_to_phonemes(buffer);
    if (buffer.size() > 256 || buffer.empty() || static_cast<uint8_t>(buffer.back()) != SPEECH_END_OF_PHONEMES)
        __builtin_trap();

    const auto bytes = render_speech_bytes(voice);
    const auto frames = speech_bytes_to_frames(bytes, 11025.0f);
    if (bytes.size() > 2 && frames.size() != (bytes.size() + 1) / 2) __builtin_trap();
    return 0;
}
