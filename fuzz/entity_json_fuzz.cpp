// Entities, views and the global settings are read from project files. Whatever an object
// holds, loading it, writing it back, drawing it and playing a room of such entities must
// never crash or hit undefined behaviour, nor give a modulated setting that is not a number or
// a sound from a listener loaded muted.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/editor/tweak_entry.h"
#include "app/model/TarnwickCanvas.h"
#include "app/model/TarnwickCommentBox.h"
#include "app/model/TarnwickGeneratorOscillator.h"
#include "app/model/TarnwickListenerStereo.h"
#include "app/model/TarnwickManipulatorTrigger.h"
#include "app/model/TarnwickRoom.h"
#include "app/model/TarnwickTransporterAB.h"
#include "app/model/TarnwickTransporterCircle.h"
#include "app/model/TarnwickTransporterPath.h"
#include "app/shell/TarnwickGlobalSettings.h"
#include "documents/documents.h"
#include "documents/json_parser.h"
#include "fuzz_support.h"
#include "runtime/logging.h"

namespace {

// Feeds one parsed JSON object to the global settings, to a room's view and to a range of
// entities, then plays and draws the room. load puts each entity through reading, writing and
// reading again before adding it to its list. The room is prepared before the first block; the
// checks on modulation and muting follow the playback, and drawing and parameter stepping come
// last. NullCanvas takes the place of a real drawing surface. The global settings outlive a call,
// so they are put back at the end.
class NullCanvas : public TarnwickCanvas {
  public:
    void pushStyle() override {}
    void popStyle() override {}
    void strokeWeight(float) override {}
    void stroke(uint32_t) override {}
    void noStroke() override {}
    void fill(uint32_t) override {}
    void noFill() override {}
    void line(float, float, float, float) override {}
    void circle(float, float, float) override {}
    void rect(float, float, float, float) override {}
    void beginShape(int) override {}
    void vertex(float, float, float) override {}
    void endShape(bool) override {}
    void textFont(ostrel::PFont*) override {}
    // The text measures are fixed and not zero, so layout code has real sizes to work with: a line
    // is 8 + 2 = 10 high.
    float textAscent() override { return 8.0f; }
    float textDescent() override { return 2.0f; }
    // Counts bytes, not characters: a text of five bytes is 30 wide.
    float textWidth(const std::string& t) override { return 6.0f * static_cast<float>(t.size()); }
    void textAlign(int, int) override {}
    void text(const std::string&, float, float, float) override {}
};

// T is the base type that the list holds. Callers name it explicitly, because the type deduced
// from a derived pointer would not match that of the list.
template <typename T>
T* load(std::vector<T*>& list, T* entity, const ostrel::JSONObject& json) {
    entity->from_json(json);
    ostrel::JSONObject out;
    entity->to_json(out);
    // The second read takes the entity's own output, so to_json and from_json are also run against
    // each other, and the entity that plays has been through both.
    entity->from_json(out);
    list.push_back(entity);
    return entity;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    silence_logs_once();
    const std::unique_ptr<ostrel::JSONObject> json = parse_fuzz_object(data, size);
    // Leaves before the global settings are touched, so this path has nothing to restore.
    if (!json) return 0;
    TarnwickGlobalSettings settings;
    settings.from_json(*json);
    ostrel::JSONObject settings_out;
    settings.to_json(settings_out, {"a", "b"});
    // Set before the room is built, so that model code that consults the global settings works
    // with values from the input.
    global_settings() = settings;
    // The result is dropped; grid and bpm serve only as arguments that vary with the input.
    settings.scale_degree_frequency(static_cast<uint32_t>(settings.grid), static_cast<int32_t>(settings.bpm));

    TarnwickRoom room;
    room.view.from_json(*json);
    load<TarnwickGenerator>(room.generators, new TarnwickGeneratorOscillator(48000.0f), *json);
    load<TarnwickListener>(room.listeners, new TarnwickListener, *json);
    load<TarnwickListener>(room.listeners, new TarnwickListenerStereo, *json);
    // The pointer is kept because passengers are added to this transporter once the other entities
    // exist.
    auto* circle = load<TarnwickTransporter>(room.transporters, new TarnwickTransporterCircle(48000.0f), *json);
    load<TarnwickTransporter>(room.transporters, new TarnwickTransporterAB(48000.0f), *json);
    load<TarnwickTransporter>(room.transporters, new TarnwickTransporterPath(48000.0f), *json);
    load<TarnwickManipulator>(room.manipulators, new TarnwickManipulatorPitch, *json);
    load<TarnwickManipulator>(room.manipulators, new TarnwickManipulatorCutoff, *json);
    load<TarnwickManipulator>(room.manipulators, new TarnwickManipulatorTrigger, *json);
    load<TarnwickManipulator>(room.manipulators, new TarnwickManipulatorVolume, *json);
    load<TarnwickManipulator>(room.manipulators, new TarnwickManipulatorRadius, *json);
    load<TarnwickManipulator>(room.manipulators, new TarnwickManipulatorQ, *json);
    load<TarnwickCommentBox>(room.comments, new TarnwickCommentBox, *json);
    // These indexes rest on the order of the loads above: the oscillator is the first generator
    // and the stereo listener the second listener. Reordering the loads would change what is
    // carried.
    circle->add_passenger(room.generators[0]);
    circle->add_passenger(room.listeners[1]);

    room.prepare();
    float l, r, mono;
    // The first argument alternates, so both of its values get 32 calls. Each output pointer leads
    // to a single float, so a call has room for one sample and no more.
    for (int i = 0; i < 64; ++i) room.process_block(i % 2 == 0, 1, &l, &r, &mono, nullptr);
    // Whatever the numbers, modulation never makes a setting that is not a number.
    for (int target = TarnwickGenerator::PITCH; target <= TarnwickGenerator::Q; ++target) {
        // A target for which the generator returns null is skipped.
        const ModulatedParameter* p = room.generators[0]->get_modulation_target(target);
        // Only a finite value that turns non-finite through modulation counts as a failure; one
        // that was not finite to begin with is let through.
        if (p != nullptr && std::isfinite(p->value) && !std::isfinite(p->effective())) std::abort();
    }
    // A listener loaded muted hears nothing from its first sample.
    for (TarnwickListener* listener : room.listeners)
        if (listener->muted && listener->level != 0.0f) std::abort();

    std::vector<TarnwickEntity*> all;
    room.collect_entities_recursive(all);
    NullCanvas canvas;
    for (TarnwickEntity* e : all) {
        e->update();
        e->draw(&canvas);
        e->draw_ring(&canvas, 4.0f);
        // Taken by reference, so the steps act on the listed parameter itself and the entry text
        // is built after both of them.
        for (TweakParameter& p : e->get_tweak_parameters()) {
            p.shown_text();
            // One step each way, with the flag set for the first and clear for the second, so both
            // flag values are exercised.
            p.step_value(1, true);
            p.step_value(-1, false);
            tweak_entry_text(p);
        }
    }
    // Later inputs run in the same process. Without this reset they would start from this one's
    // settings, and a failure might not repeat when its input is run alone.
    global_settings() = TarnwickGlobalSettings();
    return 0;
}
