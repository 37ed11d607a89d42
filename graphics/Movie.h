#pragma once
// A video player. No video decoder is built into this framework: a Movie stays an empty image,
// its operations answer neutral values, and each construction reports that video is disabled.
// It never registers itself as an audio source, so `pump_audio` is never reached.

#include <cstdint>
#include <string>

#include "audio/IMovieAudioSource.h"
#include "graphics/PImage.h"

namespace ostrel {

struct MovieInfo {
    int32_t fields[13] = {};
};

class Movie : public PImage, public IMovieAudioSource {
  public:
    explicit Movie(const std::string& path = "");
    ~Movie() override;

    void pump_audio(uint32_t, uint32_t) override {}

    // State: nothing is ever loaded, available or playing.
    bool isLoaded() const { return false; }
    bool available() const { return false; }
    int frameIndex() const { return -1; }
    // Transport and playback settings; each does nothing.
    void play() {}
    void loop() {}
    void noLoop() {}
    void pause() {}
    void stop() {}
    void read() {}
    void jump(float) {}
    void jumpFrame(int) {}
    void speed(float) {}
    void volume(float) {}
    void mute() {}
    void unmute() {}
    void loopRange(float, float) {}
    float duration() const { return 0; }
    void frameRate(float) {}
    float time() const { return 0; }
    float frameRate() const { return 0; }
    void nextFrame() {}
    void previousFrame() {}
    int frameCount() const { return 0; }
    MovieInfo info() const { return {}; }
    void rewind() {}
    bool isPlaying() const { return false; }
    bool isPaused() const { return false; }
    bool isLooping() const { return false; }
    bool isMuted() const { return false; }
    void close() {}
    void reload() {}
    void audioTrack(int) {}
    void audioEnabled(bool) {}
    void jumpKeyframe(float) {}
    int audioTrackCount() const { return 0; }
    virtual void update_frame() {}

    static void update_all() {}
};

}  // namespace ostrel
