#pragma once
// Muting an entity of any kind: each kind keeps its own flag.

class TarnwickEntity;

// Generators, manipulators, listeners and transporters; other entities are left alone. A synced
// transporter that is unmuted restarts on the beat.
void set_entity_muted(TarnwickEntity* entity, bool muted);
bool entity_muted(TarnwickEntity* entity);
