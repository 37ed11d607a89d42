#include "app/shell/TransportState.h"

TransportState& transport_state() {
    static TransportState state;
    return state;
}
