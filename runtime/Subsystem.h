#pragma once
// Records of plain function pointers through which a back-end (graphics, audio, libraries,
// input events, or a sketch's own) takes part in start-up, every main-loop step, every event and
// shutdown. The core walks the `subsystems` registry and never knows which back-end it drives.

#include <cstdint>
#include <vector>

namespace ostrel {

struct FrameworkEvent;
struct AudioUnitInfo;
class PGraphics;
class LibraryListener;

struct SubsystemFlags {
    bool video = false;
    bool audio = false;
    bool events = false;
    bool gamepad = false;
    bool camera = false;
};

struct Subsystem {
    int8_t id = 0;
    void (*set_flags)(SubsystemFlags& flags) = nullptr;
    bool (*init)() = nullptr;
    void (*setup_pre)() = nullptr;
    void (*setup_post)() = nullptr;
    void (*update_loop)() = nullptr;
    void (*draw_pre)() = nullptr;
    void (*draw_post)() = nullptr;
    void (*shutdown)() = nullptr;
    void (*event)(const FrameworkEvent* event) = nullptr;
    void (*event_in_update_loop)(FrameworkEvent* event) = nullptr;
    const char* (*name)() = nullptr;
    void (*hint)(int code) = nullptr;
};

struct SubsystemGraphics : Subsystem {
    PGraphics* (*create_native_graphics)(bool render_to_offscreen) = nullptr;
    void* (*get_context)() = nullptr;
    int (*renderer_id)() = nullptr;
    bool (*frame_pacing)(float target_fps) = nullptr;
    // The longest side, in pixels, of an offscreen context the back-end can make; createGraphics
    // refuses larger ones. Unset: no limit is known.
    int (*max_graphics_size)() = nullptr;
};

// The longest side of a canvas where the back-end gives no figure of its own (SDL 2D without a
// renderer property, the OBJ capture): large for any sketch, small enough to allocate.
constexpr int DEFAULT_MAX_GRAPHICS_SIZE = 16384;

struct SubsystemAudio : Subsystem {
    void (*start_audio)(AudioUnitInfo* unit) = nullptr;
    void (*stop_audio)(AudioUnitInfo* unit) = nullptr;
    AudioUnitInfo* (*create_audio)(const AudioUnitInfo* description) = nullptr;
};

struct SubsystemLibraries : Subsystem {
    void (*register_listener)(LibraryListener* listener) = nullptr;
    void (*unregister_listener)(LibraryListener* listener) = nullptr;
};

// Constant-initialised (the default constructor is constexpr), so it exists before any code runs.
inline std::vector<Subsystem*> subsystems;

void register_subsystem(Subsystem* subsystem);
uint16_t next_subsystem_id();

// A sketch may set these before start-up creates the records; start-up then uses them.
extern SubsystemGraphics* subsystem_graphics;
extern SubsystemAudio* subsystem_audio;
extern SubsystemLibraries* subsystem_libraries;
extern Subsystem* subsystem_hid_events;

// When set, start-up calls these instead of the framework's default factories.
extern SubsystemGraphics* (*create_subsystem_graphics_callback)();
extern SubsystemAudio* (*create_subsystem_audio_callback)();

// The framework's default factories of the graphics and audio records. The renderers and the
// audio device fill them in when they are linked; while one is empty start-up goes on without
// that record ("did not create ... subsystem.").
struct DefaultRecordFactories {
    SubsystemGraphics* (*graphics_opengl33)() = nullptr;
    SubsystemGraphics* (*graphics_sdl2d)() = nullptr;
    SubsystemAudio* (*audio_sdl)() = nullptr;
};
extern DefaultRecordFactories default_record_factories;

// What start-up needs of the default audio unit description that `audio()` fills: the unit itself
// (passed to `create_audio`) and its threaded flag (forced on without a frame loop).
struct DefaultAudioUnit {
    AudioUnitInfo* info = nullptr;
    bool* threaded = nullptr;
};
extern DefaultAudioUnit default_audio_unit;

extern PGraphics* g;
extern AudioUnitInfo* default_audio_device;

}  // namespace ostrel
