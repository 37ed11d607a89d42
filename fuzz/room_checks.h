#pragma once
// Checks on loaded rooms shared by the fuzz targets that load them.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

#include "app/model/TarnwickGenerator.h"
#include "app/model/TarnwickRoom.h"

// Each room's entities and their handles, then the same for every nested room.
inline void check_ids_unique(TarnwickRoom& room) {
    std::vector<TarnwickEntity*> own;
    room.collect_entities(own);
    std::vector<TarnwickEntity*> all;
    for (TarnwickEntity* e : own) {
        all.push_back(e);
        e->collect_children(all);
    }
    std::set<uint32_t> ids;
    for (TarnwickEntity* e : all)
        if (!ids.insert(e->id).second) std::abort();
    for (TarnwickGenerator* g : room.generators)
        if (TarnwickRoom* nested = g->nested_room()) check_ids_unique(*nested);
}

inline void check_settings_finite(TarnwickRoom& room) {
    for (TarnwickGenerator* g : room.generators) {
        for (int target = TarnwickGenerator::PITCH; target <= TarnwickGenerator::Q; ++target) {
            const ModulatedParameter* p = g->get_modulation_target(target);
            if (p != nullptr && std::isfinite(p->value) && !std::isfinite(p->effective())) std::abort();
        }
        if (TarnwickRoom* nested = g->nested_room()) check_settings_finite(*nested);
    }
}
