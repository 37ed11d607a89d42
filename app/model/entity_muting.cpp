/*
 * Reads and sets an entity's mute flag by trying the four kinds in turn with dynamic_cast. A null
 * entity matches no kind, so it reads as unmuted and setting it does nothing.
 */
#include "app/model/entity_muting.h"

#include "app/model/TarnwickGenerator.h"
#include "app/model/TarnwickListener.h"
#include "app/model/TarnwickManipulator.h"
#include "app/model/TarnwickTransporter.h"

bool entity_muted(TarnwickEntity* entity) {
    if (auto* generator = dynamic_cast<TarnwickGenerator*>(entity)) return generator->mute;
    if (auto* manipulator = dynamic_cast<TarnwickManipulator*>(entity)) return manipulator->mute;
    if (auto* listener = dynamic_cast<TarnwickListener*>(entity)) return listener->muted;
    if (auto* transporter = dynamic_cast<TarnwickTransporter*>(entity)) return transporter->muted;
    return false;
}

void set_entity_muted(TarnwickEntity* entity, bool muted) {
    if (auto* generator = dynamic_cast<TarnwickGenerator*>(entity)) {
        generator->mute = muted;
    } else if (auto* manipulator = dynamic_cast<TarnwickManipulator*>(entity)) {
        manipulator->mute = muted;
    } else if (auto* listener = dynamic_cast<TarnwickListener*>(entity)) {
        listener->muted = muted;
    } else if (auto* transporter = dynamic_cast<TarnwickTransporter*>(entity)) {
        // Goes through the method, because writing the flag directly, as the other branches do,
        // would skip the restart of a synced transporter.
        transporter->set_muted(muted);
    }
}
