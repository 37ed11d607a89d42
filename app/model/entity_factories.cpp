/*
 * Picks the class for an entity object by comparing its type string, and allocates it with what
 * its constructor needs from the load context. An unknown type is logged and gives null, which the
 * room's loader takes as a reason to give up the whole room. Once an entity has read its keys, its
 * id and those of its children go into the room's map, where clashes are set aside for
 * renumbering.
 */
#include "app/model/entity_factories.h"

#include <string>
#include <vector>

#include "app/model/TarnwickEntity.h"
#include "app/model/TarnwickGeneratorOscillator.h"
#include "app/model/TarnwickGeneratorRoom.h"
#include "app/model/TarnwickGeneratorSAM.h"
#include "app/model/TarnwickGeneratorSampler.h"
#include "app/model/TarnwickListener.h"
#include "app/model/TarnwickListenerStereo.h"
#include "app/model/TarnwickManipulator.h"
#include "app/model/TarnwickManipulatorTrigger.h"
#include "app/model/TarnwickTransporterAB.h"
#include "app/model/TarnwickTransporterCircle.h"
#include "app/model/TarnwickTransporterPath.h"
#include "documents/JSONObject.h"
#include "runtime/logging.h"
#include "util/formatting.h"

namespace {

std::string type_of(const ostrel::JSONObject& json) { return json.hasKey("type") ? json.getString("type") : ""; }

}  // namespace

// The caller owns the result. The room's loader sets the depth of a nested room between this call
// and from_json, so no nested content may be read here.
TarnwickGenerator* create_generator_from_json(const ostrel::JSONObject& json, const EntityLoadContext& context) {
    const std::string type = type_of(json);
    if (type == "generator_oscillator") return new TarnwickGeneratorOscillator(context.sample_rate);
    if (type == "generator_sampler") {
        const std::string name = json.hasKey("sample_name") ? json.getString("sample_name") : "";
        // The lookup may be unset, which counts as a sample not found. Unlike an unknown type, a
        // missing sample is no failure: the generator is still built, with a null sample, and the
        // room goes on loading.
        ostrel::SamplerT<float>* sample = context.find_sample ? context.find_sample(name) : nullptr;
        // The name stays with the generator, so the project saves it again unchanged.
        if (sample == nullptr)
            ostrel::warning("sample '", ostrel::escape_control_bytes(name),
                            "' not found. generator is loaded but stays silent.");
        return new TarnwickGeneratorSampler(sample, context.sample_rate, name);
    }
    if (type == "generator_sam") return new TarnwickGeneratorSAM(context.sample_rate, true);
    if (type == "generator_room") return new TarnwickGeneratorRoom(context.sample_rate, context.find_sample);
    // The type comes from the file, so its control bytes are escaped before they reach the log.
    ostrel::warning("unknown generator type: '", ostrel::escape_control_bytes(type), "'");
    return nullptr;
}

TarnwickListener* create_listener_from_json(const ostrel::JSONObject& json) {
    const std::string type = type_of(json);
    if (type == "listener") return new TarnwickListener;
    if (type == "listener_stereo") return new TarnwickListenerStereo;
    ostrel::warning("unknown listener type: '", ostrel::escape_control_bytes(type), "'");
    return nullptr;
}

// Each object must give one transporter or null. The passenger links are resolved afterwards by
// pairing the n-th object with the n-th transporter, so an object skipped without failing the load
// would shift the links of all later ones.
TarnwickTransporter* create_transporter_from_json(const ostrel::JSONObject& json, const EntityLoadContext& context) {
    const std::string type = type_of(json);
    if (type == "transporter_circle") return new TarnwickTransporterCircle(context.sample_rate);
    if (type == "transporter_ab") return new TarnwickTransporterAB(context.sample_rate);
    if (type == "transporter_path") return new TarnwickTransporterPath(context.sample_rate);
    ostrel::warning("unknown transporter type: '", ostrel::escape_control_bytes(type), "'");
    return nullptr;
}

TarnwickManipulator* create_manipulator_from_json(const ostrel::JSONObject& json) {
    const std::string type = type_of(json);
    if (type == "manipulator_pitch") return new TarnwickManipulatorPitch;
    if (type == "manipulator_radius") return new TarnwickManipulatorRadius;
    if (type == "manipulator_cutoff") return new TarnwickManipulatorCutoff;
    if (type == "manipulator_volume") return new TarnwickManipulatorVolume;
    if (type == "manipulator_q") return new TarnwickManipulatorQ;
    if (type == "manipulator_trigger") return new TarnwickManipulatorTrigger;
    ostrel::warning("unknown manipulator type: '", ostrel::escape_control_bytes(type), "'");
    return nullptr;
}

// Call it after from_json, since the map is keyed by the id held at this moment and does not
// follow a later change.
void register_entity_id(TarnwickEntity* entity, EntityIdMap& map, std::vector<TarnwickEntity*>& duplicates) {
    if (entity == nullptr) return;
    // The entity stands before its children, so it claims an id first: if it and one of its
    // handles both carry 7, the handle is the one listed as a duplicate.
    std::vector<TarnwickEntity*> all{entity};
    entity->collect_children(all);
    // emplace leaves an existing entry alone and reports false, so one call both tests and
    // inserts.
    for (TarnwickEntity* e : all)
        if (e != nullptr && !map.emplace(e->id, e).second) duplicates.push_back(e);
}
