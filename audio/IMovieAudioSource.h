#pragma once
// A movie player whose audio is pumped once per audio block. It must unregister before it is
// destroyed, and never from inside its own `pump_audio`.

#include <cstdint>

namespace ostrel {

class IMovieAudioSource {
  public:
    virtual ~IMovieAudioSource() = default;
    virtual void pump_audio(uint32_t frames, uint32_t sample_rate) = 0;
};

}  // namespace ostrel
