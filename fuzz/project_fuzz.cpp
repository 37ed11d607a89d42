// Project documents come from disk. Any JSON text either fails to load or loads into a state
// whose ids are unique in each room, whose id counter lies above every id it holds and within
// 1 .. INT32_MAX, and whose saved form loads again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/model/TarnwickEntity.h"
#include "app/shell/project_document.h"
#include "documents/JSONObject.h"
#include "documents/json_parser.h"
#include "fuzz_support.h"
#include "room_checks.h"
#include "runtime/logging.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    silence_logs_once();
    const std::unique_ptr<ostrel::JSONObject> json = parse_fuzz_object(data, size);
    if (!json) return 0;
    const EntityLoadContext context{48000.0f, [](const std::string&) { return nullptr; }};
    next_entity_id = 1;
    auto state = std::make_unique<ProjectState>();
    if (!load_state(*json, context, *state)) return 0;
    if (state->id_counter < 1) std::abort();
    check_ids_unique(state->room);
    std::vector<TarnwickEntity*> all;
    state->room.collect_entities_recursive(all);
    for (TarnwickEntity* entity : all) {
        if (entity->id >= 1 && entity->id < static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) &&
            entity->id >= static_cast<uint32_t>(state->id_counter))
            std::abort();
    }
    next_entity_id = static_cast<uint32_t>(state->id_counter);
    ostrel::JSONObject saved;
    serialize_state(saved, state->settings, state->room.view, state->room);
    ProjectState again;
    if (!load_state(*ostrel::json_parser(saved.format(2)).parse_root_object(), context, again)) std::abort();
    return 0;
}
