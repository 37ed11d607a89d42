/*
 * Builds the settings page as a list of parameters whose closures read and write the fields of the
 * settings object directly, so an edit takes effect on the live value. The closures keep that
 * object's address, so it must outlive the list and stay where it is. Scale and sync division are
 * stored as positions in their tables, whose order the label helpers keep.
 */
#include <cmath>

#include "app/model/BeatDivision.h"
#include "app/model/SceneHost.h"
#include "app/model/TarnwickGenerator.h"
#include "app/model/TweakParameter.h"
#include "app/shell/TarnwickGlobalSettings.h"
#include "app/shell/TransportState.h"
#include "app/shell/scales.h"
#include "util/formatting.h"

namespace {

std::vector<std::string> scale_names() {
    std::vector<std::string> names;
    for (const TarnwickScale& scale : scale_table()) names.push_back(scale.name);
    return names;
}

std::vector<std::string> sync_division_labels() {
    std::vector<std::string> labels;
    for (const BeatDivision& division : sync_divisions()) labels.push_back(division.label);
    return labels;
}

// 1 to 4 within a bar of four beats.
int32_t beat_in_bar(double beat) {
    // Converting infinity or NaN to an integer is undefined, so both read as beat 1.
    if (!std::isfinite(beat)) return 1;
    const double whole = std::floor(beat);
    // Floor, unlike truncation, keeps negative beats in range: 5.7 gives 5 - 4 + 1 = 2, and -0.5
    // gives -1 + 4 + 1 = 4.
    return static_cast<int32_t>(whole - 4.0 * std::floor(whole / 4.0)) + 1;
}

}  // namespace

TweakParameter TarnwickGlobalSettings::reverb_tweak_parameter(const std::string& name, float& value) {
    // The lambdas copy this pointer, so they still reach the caller's field after this call
    // returns.
    float* field = &value;
    return TweakParameter(
        name, [field] { return *field; }, [field](float v) { *field = v; }, 0.01f, 0.1f, 0.0f, 1.0f,
        [field] { return ostrel::formatNumber(*field, 2); });
}

std::vector<TweakParameter> TarnwickGlobalSettings::get_tweak_parameters() {
    std::vector<TweakParameter> list;
    list.push_back(TweakParameter::make_enum(
        "SAMPLE", host_sample_names(), [this] { return sample_index(); },
        [this](int32_t i) {
            // Only the default for samplers made later: existing ones keep their samples.
            const std::vector<std::string> names = host_sample_names();
            // The names are fetched again for each edit, so the index is checked against the
            // current list; with three names, -1 or 3 leaves the sample unchanged.
            if (i >= 0 && i < static_cast<int32_t>(names.size())) sample = names[static_cast<size_t>(i)];
        }));
    list.push_back(TweakParameter::make_enum(
        "SCALE", scale_names(), [this] { return scale; }, [this](int32_t i) { scale = i; }));
    list.push_back(TweakParameter::make_enum(
        "ROOT", root_names(), [this] { return root; }, [this](int32_t i) { root = i; }));
    list.emplace_back(
        "TUNE", [this] { return tune; }, [this](float v) { tune = v; }, 0.1f, 1.0f, 400.0f, 480.0f,
        [this] { return ostrel::formatNumber(tune, 1) + "Hz"; });
    list.push_back(TweakParameter::make_bool(
        "SNAP", [this] { return snap; }, [this](bool b) { snap = b; }));
    list.emplace_back(
        "GRID", [this] { return grid; }, [this](float v) { grid = v; }, 1.0f, 10.0f, 1.0f, 1000.0f,
        [this] { return ostrel::formatNumber(grid, 0); });
    list.push_back(TweakParameter::make_bool(
        "EXPLODE_HOVER", [this] { return explode_on_hover; }, [this](bool b) { explode_on_hover = b; }));
    list.push_back(TweakParameter::make_bool(
        "RETRIGGER", [this] { return retrigger; }, [this](bool b) { retrigger = b; }));
    // The text also shows the transport's beat within the bar, read afresh at each call. A new
    // tempo makes step_transport move its anchor to the current beat, so the position does not
    // jump.
    list.emplace_back(
        "BPM", [this] { return bpm; }, [this](float v) { bpm = v; }, 0.1f, 1.0f, 20.0f, 300.0f,
        [this] { return ostrel::formatNumber(bpm, 1) + "  " + std::to_string(beat_in_bar(transport_state().beat)); });
    list.push_back(TweakParameter::make_enum(
        "QUANTIZE", sync_division_labels(), [this] { return quantize; }, [this](int32_t i) { quantize = i; }));
    list.emplace_back(
        "MASTER", [this] { return master; }, [this](float v) { master = v; }, 0.01f, 0.1f, 0.0f, 4.0f,
        [this] { return volume_text(master, master); });
    list.push_back(reverb_tweak_parameter("REVERB_WET", reverb_wet));
    list.push_back(reverb_tweak_parameter("REVERB_ROOM", reverb_room));
    list.push_back(reverb_tweak_parameter("REVERB_DAMP", reverb_damp));
    return list;
}
