// Rooms come from project files and undo states. Any JSON text either fails to load and leaves
// the room empty, or loads into a room whose ids are unique in each room, that steps without a
// modulated setting beyond the float range, saves, and loads again from what it saved.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/model/EntityLoadContext.h"
#include "app/model/TarnwickRoom.h"
#include "documents/JSONObject.h"
#include "documents/json_parser.h"
#include "fuzz_support.h"
#include "room_checks.h"
#include "runtime/logging.h"

namespace {

size_t entity_count(TarnwickRoom& room) {
    std::vector<TarnwickEntity*> all;
    room.collect_entities(all);
    return all.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    silence_logs_once();
    const std::unique_ptr<ostrel::JSONObject> json = parse_fuzz_object(data, size);
    if (!json) return 0;
    const EntityLoadContext context{48000.0f, [](const std::string&) { return nullptr; }};
    TarnwickRoom room;
    if (!room.from_json(*json, context)) {
        if (entity_count(room) != 0) std::abort();
        return 0;
    }
    check_ids_unique(room);
    room.prepare();
    // A block, then frames one at a time.
    float left[max_block_frames], right[max_block_frames];
    float mono[max_block_frames];
    room.process_block(true, 37, left, right, mono, nullptr);
    for (int i = 0; i < 27; ++i) room.process_block(true, 1, left, right, mono, nullptr);
    check_settings_finite(room);
    ostrel::JSONObject saved;
    room.to_json(saved);
    TarnwickRoom again;
    if (!again.from_json(*ostrel::json_parser(saved.format(2)).parse_root_object(), context)) std::abort();
    return 0;
}
