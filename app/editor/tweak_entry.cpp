#include "app/editor/tweak_entry.h"

#include <charconv>
#include <cmath>
#include <utility>

#include "app/editor/editor_state.h"
#include "app/editor/entity_labels.h"
#include "app/editor/hud_text.h"
#include "app/editor/text_editing.h"
#include "app/editor/undo.h"
#include "app/model/TarnwickEntity.h"
#include "app/model/TweakParameter.h"
#include "app/shell/snapshots.h"

void ExpressionParser::skip_spaces() {
    while (position_ < text_.size() && text_[position_] == ' ') ++position_;
}

bool ExpressionParser::parse_sum(double& value) {
    if (!parse_product(value)) return false;
    for (;;) {
        skip_spaces();
        if (at_end()) return true;
        const char op = text_[position_];
        if (op != '+' && op != '-') return true;
        ++position_;
        double right = 0.0;
        if (!parse_product(right)) return false;
        value = op == '+' ? value + right : value - right;
    }
}

bool ExpressionParser::parse_product(double& value) {
    if (!parse_signed(value)) return false;
    for (;;) {
        skip_spaces();
        if (at_end()) return true;
        const char op = text_[position_];
        if (op != '*' && op != '/') return true;
        ++position_;
        double right = 0.0;
        if (!parse_signed(right)) return false;
        value = op == '*' ? value * right : value / right;
    }
}

// The signs are read in a loop rather than by recursion, so a long run of them cannot
// exhaust the stack.
bool ExpressionParser::parse_signed(double& value) {
    bool negate = false;
    for (;;) {
        skip_spaces();
        if (at_end()) return false;
        const char c = text_[position_];
        if (c == '-') {
            negate = !negate;
        } else if (c != '+') {
            break;
        }
        ++position_;
    }
    if (!parse_number(value)) return false;
    if (negate) value = -value;
    return true;
}

bool ExpressionParser::parse_number(double& value) {
    skip_spaces();
    if (at_end()) return false;
    const auto is_digit = [this](uint64_t at) { return at < text_.size() && text_[at] >= '0' && text_[at] <= '9'; };
    uint64_t end = position_;
    if (is_digit(end)) {
        while (is_digit(end)) ++end;
        if (end < text_.size() && text_[end] == '.') {
            ++end;
            while (is_digit(end)) ++end;
        }
    } else if (text_[end] == '.' && is_digit(end + 1)) {
        ++end;
        while (is_digit(end)) ++end;
    } else {
        return false;
    }
    // from_chars reads the point as the decimal separator whatever the C locale says; a value
    // beyond the double range is refused as out of range.
    double parsed = 0.0;
    const char* first = text_.data() + position_;
    const char* last = text_.data() + end;
    const auto [stop, error] = std::from_chars(first, last, parsed, std::chars_format::fixed);
    if (error != std::errc() || stop != last) return false;
    value = parsed;
    position_ = end;
    return true;
}

namespace {

// max first, then min, so that min wins when the range is inverted.
float clamp_to_range(float value, const TweakParameter& parameter) {
    if (value > parameter.max) value = parameter.max;
    if (parameter.min > value) value = parameter.min;
    return value;
}

}  // namespace

int apply_float_entry(const TweakParameter& parameter, const std::string& text) {
    if (text.find_first_not_of(' ') == std::string::npos) return 1;
    if (!parameter.set) return 2;
    ExpressionParser parser(text);
    double result = 0.0;
    if (!parser.parse_sum(result)) return 2;
    parser.skip_spaces();
    if (!parser.at_end()) return 2;
    float value = static_cast<float>(result);
    if (!std::isfinite(value)) return 2;
    value /= parameter.display_scale;
    parameter.set(clamp_to_range(value, parameter));
    return 0;
}

// The parameter type carries the stepping rule by kind: enums wrap, bools toggle, floats add
// (on a grid of a thousandth of the fine step) or multiply by powers of two, then clamp.
void step_tweak_parameter(const TweakParameter& parameter, int direction, bool coarse) {
    parameter.step_value(direction, coarse);
}

std::string tweak_entry_text(const TweakParameter& parameter) {
    if (!parameter.get) return "";
    const double d = static_cast<double>(parameter.display_scale) * static_cast<double>(parameter.get());
    // to_chars gives what "%.6g" and "%.6f" give in the "C" locale, whatever locale is set; the
    // buffer holds the fixed form of any product of two floats.
    char buffer[512];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::general, 6);
    std::string text = error == std::errc() ? std::string(buffer, end) : std::string("0");
    if (text.find('e') != std::string::npos) {
        auto [fixed_end, fixed_error] = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::fixed, 6);
        text = fixed_error == std::errc() ? std::string(buffer, fixed_end) : std::string("0");
    }
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0') text.pop_back();
        if (!text.empty() && text.back() == '.') text.pop_back();
    }
    if (text == "-0") text = "0";
    return text;
}

void apply_tweak(const TweakParameter& parameter, const std::function<void()>& action) {
    const bool global = global_parameter_mode || edited_entity == nullptr;
    const uint32_t id = global ? 0u : edited_entity->id;
    const std::string key = build_text(id, ":", parameter.name);
    const bool merges = undo_available && last_tweak_key == key && pending_kind == PENDING_NONE;
    const float old_value = parameter.get ? parameter.get() : 0.0f;
    Snapshot snapshot;
    if (!merges) {
        commit_pending_edit();
        take_snapshot(snapshot);
    }
    action();
    if (merges || !parameter.get) return;
    const float new_value = parameter.get();
    // Written so that a NaN on either side counts as a change.
    if (!(new_value == old_value)) {
        const std::string label = global ? std::string("GLOBAL") : entity_label(edited_entity);
        push_undo(std::move(snapshot), build_text("TWEAK ", parameter.name, " ", label));
        last_tweak_key = key;
    }
}
