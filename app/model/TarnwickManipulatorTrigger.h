#pragma once
// A manipulator that counts triggers instead of modulating: TRIGGERED generators inside its
// circle hold a note, and one-shot transporters near it restart.

#include <atomic>

#include "app/model/TarnwickManipulator.h"

class TarnwickManipulatorTrigger : public TarnwickManipulator {
  public:
    // Raised by the audio thread when the number of triggered entities rose; taken by drawing.
    std::atomic<bool> fired{false};
    int generator_hits = 0, transporter_hits = 0;
    int64_t flash_until = 0;

    TarnwickManipulatorTrigger() { max_offset = 0.2f; }

    std::string_view type_name() override { return "manipulator_trigger"; }
    std::string display_name() override { return "Manipulator Trigger"; }
    int kind() override { return TRIGGER; }
    void apply_to_transporters(std::vector<TarnwickTransporter*>& transporters) override;
    void apply(const GatheredPositions& frame) override;
    void draw_inside(TarnwickCanvas* g) override;
};
