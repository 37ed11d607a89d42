/*
 * Owns the one transport and gives the scene host its beat's address during static initialisation.
 */
#include "app/shell/TransportState.h"

#include "app/model/SceneHost.h"

TransportState& transport_state() {
    // Built on first use, so static initialisers elsewhere can call this.
    static TransportState state;
    return state;
}

namespace {

// Synced transporters follow the live beat.
[[maybe_unused]] const bool beat_hosted = [] {
    scene_host.beat = &transport_state().beat;
    return true;
}();

}  // namespace

void TransportState::rewind() {
    reset_count += 1;
    beat = 0.0;
    previous_beat = -1.0;
    anchor_beat = 0.0;
    anchor_samples = 0;
}
