#pragma once
// How the editor names an entity in its status lines, undo steps and console messages.

#include <string>

class TarnwickEntity;

// The display name and the id in brackets, three digits at least: "OSCILLATOR[007]".
std::string entity_label(TarnwickEntity* entity);
