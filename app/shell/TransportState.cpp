#include "app/shell/TransportState.h"

TransportState& transport_state() {
    static TransportState state;
    return state;
}

void TransportState::rewind() {
    reset_count += 1;
    beat = 0.0;
    previous_beat = -1.0;
    anchor_beat = 0.0;
    anchor_samples = 0;
}
