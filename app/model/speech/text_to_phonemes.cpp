/*
 * Turns English text into phoneme codes by walking it from left to right and applying, at each
 * spoken character, the first pronunciation rule that fits. The text is first copied to a 256-byte
 * work area, because the same string then receives the output. At each position run picks a rule
 * table, apply_rules tries its rules in order, and rule_fits compares the bracketed text and then
 * the context on both sides. A fitting rule appends its codes and moves the position past the text
 * it matched. The walk ends in finish, which closes the output with the end code.
 */
#include "app/model/speech/text_to_phonemes.h"

#include <cstddef>
#include <cstdint>

#include "app/model/speech/SpeechState.h"
#include "app/model/speech/speech_tables.h"

namespace {

constexpr uint8_t DIGIT = 0x01;
constexpr uint8_t SPOKEN_PUNCTUATION = 0x02;
constexpr uint8_t ALVEOLAR_CLASS = 0x04;
constexpr uint8_t VOICED = 0x08;
constexpr uint8_t SIBILANT = 0x10;
constexpr uint8_t CONSONANT = 0x20;
constexpr uint8_t VOWEL = 0x40;
constexpr uint8_t LETTER = 0x80;

// The last output slot is kept for the end code, so a runaway word cannot write past the buffer.
constexpr int OUTPUT_LIMIT = 255;
constexpr int PAUSE_CUT = 120;

uint8_t char_class(uint8_t c) { return c < speech_char_flags.size() ? speech_char_flags[c] : 0; }

// Offsets of one rule in its table, laid out as left(text)right=codes. Bit 7 on the last byte
// marks the end while the low seven bits still hold a character, so comparisons mask with 0x7F.
struct Rule {
    size_t start = 0;  // first byte of the left context
    size_t open = 0;   // "("
    size_t close = 0;  // ")"
    size_t equals = 0;
    size_t end = 0;  // the byte with bit 7 set
};

// Returns the byte after the next end mark at or behind from. With no mark left it returns N + 1,
// which callers take as past the table.
template <size_t N>
size_t next_rule_start(const std::array<uint8_t, N>& rules, size_t from) {
    while (from < N && !(rules[from] & 0x80)) ++from;
    return from + 1;
}

template <size_t N>
bool parse_rule(const std::array<uint8_t, N>& rules, size_t start, Rule& rule) {
    rule.start = start;
    const size_t end = next_rule_start(rules, start) - 1;
    if (end >= N) return false;
    rule.end = end;
    auto find = [&](size_t from, uint8_t c) {
        for (size_t k = from; k <= end; ++k)
            if ((rules[k] & 0x7F) == c) return k;
        return end + 1;
    };
    // Each mark is searched behind the one before, so a missing or misplaced one fails the parse.
    // An equals sign on the last byte is valid and gives a rule that emits nothing.
    rule.open = find(start, '(');
    if (rule.open > end) return false;
    rule.close = find(rule.open + 1, ')');
    if (rule.close > end) return false;
    rule.equals = find(rule.close + 1, '=');
    return rule.equals <= end;
}

class Reciter {
  public:
    explicit Reciter(std::string& buffer) : buffer_(buffer) {}

    int run() {
        // Masks fold lower case: 'a' 0x61 & 0x4F gives 0x41 'A', and 'p' 0x70 & 0x5F gives 0x50
        // 'P'. They also turn '{' into '[', which ends the text.
        for (int k = 0; k <= 254; ++k) {
            uint8_t c = static_cast<size_t>(k) < buffer_.size() ? static_cast<uint8_t>(buffer_[k]) & 0x7F : 0;
            if (c >= 112) {
                c &= 0x5F;
            } else if (c >= 96) {
                c &= 0x4F;
            }
            w_[k + 1] = c;
        }
        // The leading space gives the first word a left boundary; the byte 27 replaces the last
        // character copied, which leaves 254 of the text.
        w_[0] = ' ';
        w_[255] = 27;
        buffer_.assign(256, '\0');

        // The first increment wraps to 0, so the leading space is processed too.
        uint8_t i = 255;
        for (;;) {
            ++i;
            const uint8_t c = w_[i];
            const uint8_t flags = char_class(c);
            if (c == '[') return finish(1);
            // A full stop before a digit, as in 3.5, is no pause and goes on to the tests below.
            if (c == '.' && !(char_class(w_[static_cast<uint8_t>(i + 1)]) & DIGIT)) {
                if (!emit('.')) return finish(1);
                continue;
            }
            int result;
            if (flags & SPOKEN_PUNCTUATION) {
                result = apply_rules(speech_punctuation_rules, 0, i);
            } else if (flags == 0) {
                w_[i] = ' ';
                if (out_ > PAUSE_CUT) return finish(1);
                if (!emit(' ')) return finish(1);
                continue;
            } else if ((flags & LETTER) && c >= 'A' && c <= 'Z') {
                result = apply_rules(speech_letter_rules, speech_letter_index[c - 'A'], i);
            } else {
                return finish(0);
            }
            // A full output still counts as a result: -1 becomes 1, with the codes cut short.
            if (result <= 0) return finish(result < 0 ? 1 : 0);
        }
    }

  private:
    // Returns 1 after a rule fitted, 0 for unusable tables, -1 when the output is full.
    template <size_t N>
    int apply_rules(const std::array<uint8_t, N>& rules, size_t search_start, uint8_t& i) {
        // The search begins behind the first end mark at or after search_start. Table order
        // matters: the earlier of two fitting rules wins.
        size_t start = next_rule_start(rules, search_start);
        while (start < N) {
            Rule rule;
            if (!parse_rule(rules, start, rule)) return 0;
            int matched = 0;
            const int fits = rule_fits(rules, rule, i, matched);
            if (fits < 0) return 0;
            if (fits) {
                for (size_t k = rule.equals + 1; k <= rule.end; ++k)
                    if (!emit(rules[k] & 0x7F)) return -1;
                // The caller increments i, hence the minus one: a two-character match at 10 leaves
                // i at 11, and the walk goes on at 12.
                i = static_cast<uint8_t>(i + matched - 1);
                return 1;
            }
            start = rule.end + 1;
        }
        return 0;
    }

    // 1 when the rule fits at i, 0 when not, -1 for an unknown context character.
    template <size_t N>
    int rule_fits(const std::array<uint8_t, N>& rules, const Rule& rule, uint8_t i, int& matched) {
        matched = static_cast<int>(rule.close - rule.open - 1);
        // Empty brackets must not fit: nothing would be consumed, and the walk would read the same
        // character again.
        if (matched <= 0) return 0;
        for (int k = 0; k < matched; ++k)
            if ((rules[rule.open + 1 + k] & 0x7F) != w_[static_cast<uint8_t>(i + k)]) return 0;

        // The left context is read from the bracket outwards, so its last character is tested
        // first, against the text next to the match.
        uint8_t left = static_cast<uint8_t>(i - 1);
        for (size_t k = rule.open; k > rule.start; --k) {
            const int r = fits_left(rules[k - 1] & 0x7F, left);
            if (r <= 0) return r;
        }
        uint8_t right = static_cast<uint8_t>(i + matched);
        for (size_t k = rule.close + 1; k < rule.equals; ++k) {
            const int r = fits_right(rules[k] & 0x7F, right);
            if (r <= 0) return r;
        }
        return 1;
    }

    // Returning bool makes any set bit exactly 1, the value that the r == 1 tests rely on.
    bool is(uint8_t pos, uint8_t bits) const { return char_class(w_[pos]) & bits; }

    // The context characters that test the text character at p alike in both directions: 1 when
    // it fits, 0 when not, -1 for an unknown context character.
    int fits_here(uint8_t rc, uint8_t p) const {
        const uint8_t c = w_[p];
        switch (rc) {
            case ' ':
                return !is(p, LETTER);
            case '#':
                return is(p, VOWEL);
            case '.':
                return is(p, VOICED);
            case '@':
                return is(p, ALVEOLAR_CLASS);
            case '^':
                return is(p, CONSONANT);
            case '+':
                return c == 'E' || c == 'I' || c == 'Y';
            default:
                if (!(char_class(rc) & LETTER)) return -1;
                return c == rc;
        }
    }

    // Checks one context character against the text leftwards from p and moves p past what it matched.
    int fits_left(uint8_t rc, uint8_t& p) {
        // Besides sibilants, '&' accepts CH and SH. Leftwards the H is met first, so the letter
        // before it decides and p moves by two.
        if (rc == '&' && !is(p, SIBILANT)) {
            const uint8_t before = w_[static_cast<uint8_t>(p - 1)];
            if (w_[p] != 'H' || (before != 'C' && before != 'S')) return 0;
            p = static_cast<uint8_t>(p - 2);
            return 1;
        }
        if (rc == ':') {
            // Zero or more consonants; the text at W[0] is a space, so this stops.
            while (is(p, CONSONANT)) --p;
            return 1;
        }
        const int r = rc == '&' ? 1 : fits_here(rc, p);
        if (r == 1) --p;
        return r;
    }

    int fits_right(uint8_t rc, uint8_t& p) {
        const uint8_t c = w_[p];
        auto at = [&](int k) { return w_[static_cast<uint8_t>(p + k)]; };
        if (rc == ':') {
            while (is(p, CONSONANT) && p != 255) ++p;
            return 1;
        }
        // '%' stands for an ending: E before a non-letter, ED, ER, ES, ELY, EFUL or ING. After
        // ELY, p has moved three characters, to the one behind the Y.
        if (rc == '%') {
            int length = 0;
            if (c == 'E') {
                const uint8_t n = at(1);
                if (!(char_class(n) & LETTER)) {
                    length = 1;
                } else if (n == 'D' || n == 'R' || n == 'S') {
                    length = 2;
                } else if (n == 'L' && at(2) == 'Y') {
                    length = 3;
                } else if (n == 'F' && at(2) == 'U' && at(3) == 'L') {
                    length = 4;
                }
            } else if (c == 'I' && at(1) == 'N' && at(2) == 'G') {
                length = 3;
            }
            if (length == 0) return 0;
            p = static_cast<uint8_t>(p + length);
            return 1;
        }
        const int r = rc == '&' ? is(p, SIBILANT) : fits_here(rc, p);
        if (r == 1) ++p;
        return r;
    }

    bool emit(uint8_t c) {
        if (out_ >= OUTPUT_LIMIT) return false;
        buffer_[out_++] = static_cast<char>(c);
        return true;
    }

    int finish(int result) {
        // The resize cuts the unused zeros, so the string ends with the end code.
        buffer_[out_] = static_cast<char>(SPEECH_END_OF_PHONEMES);
        buffer_.resize(out_ + 1);
        return result;
    }

    std::array<uint8_t, 256> w_{};
    std::string& buffer_;
    int out_ = 0;  // the next output slot
};

}  // namespace

int text_to_phonemes(std::string& buffer) { return Reciter(buffer).run(); }
