/*
 * Shows and steps one editable value, whatever its kind, through a single pair of float closures.
 * The enum and bool builders wrap their typed closures, so an index or a flag travels as a float
 * and is turned back on the way out. Stepping reads the value afresh through get, works out the
 * next one and hands it to set; nothing is cached here, so the owner stays the only holder of the
 * value.
 */
#include "app/model/TweakParameter.h"

#include <cmath>

#include "util/formatting.h"

TweakParameter::TweakParameter(std::string name, std::function<float()> get, std::function<void(float)> set, float step,
                               float big_step, float min, float max, std::function<std::string()> format)
    : name(std::move(name)),
      kind(FLOAT),
      get(std::move(get)),
      set(std::move(set)),
      step(step),
      big_step(big_step),
      min(min),
      max(max),
      format(std::move(format)) {}

TweakParameter TweakParameter::make_enum(std::string name, std::vector<std::string> labels,
                                         std::function<int32_t()> get, std::function<void(int32_t)> set) {
    TweakParameter p;
    p.name = std::move(name);
    p.kind = ENUM;
    p.labels = std::move(labels);
    p.get = [get = std::move(get)] { return static_cast<float>(get()); };
    // Rounds to the nearest index, since a plain cast would turn 1.9999 into 1 instead of 2.
    p.set = [set = std::move(set)](float v) { set(static_cast<int32_t>(std::lround(v))); };
    return p;
}

TweakParameter TweakParameter::make_bool(std::string name, std::function<bool()> get, std::function<void(bool)> set) {
    TweakParameter p;
    p.name = std::move(name);
    p.kind = BOOL;
    p.get = [get = std::move(get)] { return get() ? 1.0f : 0.0f; };
    p.set = [set = std::move(set)](float v) { set(v > 0.5f); };
    return p;
}

namespace {

// max first, then min, so that min wins when the range is inverted.
float limit(float v, float lo, float hi) {
    // With lo 10 and hi 0, a value of 5 becomes 0 and then 10. A NaN fails both comparisons and
    // passes through unchanged.
    if (v > hi) v = hi;
    if (v < lo) v = lo;
    return v;
}

// An out-of-range or non-finite index is reported as -1 rather than converted blindly.
long label_index(float v) {
    if (!std::isfinite(v) || std::fabs(v) > 1.0e9f) return -1;
    return std::lround(v);
}

}  // namespace

std::string TweakParameter::shown_text() const {
    // A custom format overrides the kind's own text and needs no get.
    if (format) return format();
    if (!get) return "";
    switch (kind) {
        case ENUM: {
            long i = label_index(get());
            if (i < 0 || i >= static_cast<long>(labels.size())) return "-";
            return labels[static_cast<size_t>(i)];
        }
        case BOOL:
            return get() > 0.5f ? "ON" : "OFF";
        default:
            return ostrel::formatNumber(get(), 2);
    }
}

void TweakParameter::step_value(int32_t n, bool coarse) const {
    if (!get || !set) return;
    switch (kind) {
        case ENUM: {
            long count = static_cast<long>(labels.size());
            if (count == 0) return;
            const long i = label_index(get());
            // The remainder keeps the sign of its left side, hence the added count: with 4 labels,
            // index 0 and n = -1, it is -1, then 3. From an index outside the labels, a forward
            // step lands on the first and a backward one on the last.
            const long next = i < 0 || i >= count ? (n <= 0 ? count - 1 : 0) : ((i + n) % count + count) % count;
            set(static_cast<float>(next));
            return;
        }
        // The direction is ignored: a step either way toggles.
        case BOOL:
            set(get() > 0.5f ? 0.0f : 1.0f);
            return;
        case FLOAT: {
            // step_by takes over the whole coarse step, so neither the grid nor the limits below
            // apply to it.
            if (coarse && step_by) {
                step_by(n);
                return;
            }
            float size = coarse ? big_step : step;
            float value = get();
            if (exponential) {
                // The size counts in doublings: n = 1 with size 1 doubles the value, n = -1 halves
                // it, and zero stays zero.
                value = value * std::pow(2.0f, static_cast<float>(n) * size);
            } else {
                value = value + static_cast<float>(n) * size;
                // The grid is a thousandth of the fine step, for coarse steps too, and a step of 0
                // would divide by zero.
                if (step > 0.0f) {
                    // In double, so that a value on the grid comes back as the float it names.
                    double grid = static_cast<double>(step) * 0.001;
                    value = static_cast<float>(std::round(static_cast<double>(value) / grid) * grid);
                }
            }
            set(limit(value, min, max));
            return;
        }
        default:
            return;
    }
}

bool TweakParameter::accepts_text_entry() const { return kind == FLOAT && allow_text_entry && get && set; }

TweakParameter tarnwick_curve_tweak_parameter(std::function<float()> get, std::function<void(float)> set) {
    // Copied before get is moved into the parameter, because the text closure needs a getter of
    // its own.
    std::function<float()> shown = get;
    return TweakParameter("CURVE", std::move(get), std::move(set), 0.1f, 1.0f, -10.0f, 10.0f,
                          [shown = std::move(shown)] { return ostrel::formatNumber(shown(), 1, 1); });
}
