#pragma once
// A camera image. Camera capture is not built into this framework: a Capture stays an empty
// image, its operations answer neutral values, and it says so once per run.

#include <memory>
#include <string>
#include <vector>

#include "graphics/PImage.h"

namespace ostrel {

class Capture : public PImage {
  public:
    Capture();
    Capture(int w, int h);
    Capture(int w, int h, float fps);
    Capture(int w, int h, const std::string& device);
    Capture(int w, int h, const std::string& device, float fps);
    explicit Capture(const std::string& device);
    Capture(const std::string& device, float fps);
    ~Capture() override;

    void reinit();
    bool available() const { return false; }
    bool start();
    bool open(const std::string& device);
    bool isOpen() const { return false; }
    bool isRunning() const { return false; }
    void stop() {}
    void read() {}
    int frameCount() const { return 0; }
    int frameWidth() const { return 0; }
    float frameRate() const { return 0; }
    void setFrameRate(float) {}
    const char* deviceName() const { return ""; }
    void close() {}
    std::vector<std::string> list();
    std::vector<std::string> formats() const { return {}; }
    void release() {}

    static void init_all() {}
    static void update_all() {}
    // kind: 0 added, 1 removed, 2 approved, 3 denied.
    static void on_event(int, unsigned int) {}

  private:
    struct State {};
    std::unique_ptr<State> state;
};

}  // namespace ostrel
