#pragma once
// Changing a tweak parameter: stepping it with the arrow keys, typing a value (a small sum of
// products of signed decimal numbers), and the text a typed entry starts from.

#include <cstdint>
#include <functional>
#include <string>

class TweakParameter;

// One parse of a typed entry: + - * / over decimal numbers with unary signs, no parentheses,
// no exponents. Each level returns false on failure, leaving the position where it stopped.
class ExpressionParser {
  public:
    explicit ExpressionParser(const std::string& text) : text_(text) {}

    bool parse_sum(double& value);
    bool parse_product(double& value);
    bool parse_signed(double& value);
    bool parse_number(double& value);
    void skip_spaces();
    bool at_end() const { return position_ >= text_.size(); }
    uint64_t position() const { return position_; }

  private:
    const std::string& text_;
    uint64_t position_ = 0;
};

// 0 applied, 1 blank text (nothing done), 2 rejected (nothing done).
int apply_float_entry(const TweakParameter& parameter, const std::string& text);
void step_tweak_parameter(const TweakParameter& parameter, int direction, bool coarse);
std::string tweak_entry_text(const TweakParameter& parameter);
// Runs the action as one undoable change of the parameter of what parameter mode shows. Repeated
// changes of one parameter merge into one undo step; a change that leaves the value as it was
// leaves no trace.
void apply_tweak(const TweakParameter& parameter, const std::function<void()>& action);
