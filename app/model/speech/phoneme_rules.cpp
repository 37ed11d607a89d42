/*
 * Turns a string of phoneme codes into three parallel lists of phoneme index, length and stress,
 * all held in the caller's SpeechState. prepare_phonemes runs the passes in a fixed order, and
 * each one rewrites the lists in place for the next. The phoneme rules come before the lengths,
 * because a length is looked up by the phoneme the rules settle on, and the breaths come last,
 * because they add up the finished lengths. Insertions go through insert_phoneme, which keeps the
 * three lists in step.
 */
#include "app/model/speech/phoneme_rules.h"

#include "app/model/speech/SpeechState.h"
#include "app/model/speech/speech_tables.h"

using namespace speech_phoneme;

namespace {

// Bits of speech_phoneme_flags. They can be combined: a diphthong with IY_ENDING gets a different
// second half from one without.
constexpr uint8_t VOWEL = 0x80;
constexpr uint8_t CONSONANT = 0x40;
constexpr uint8_t IY_ENDING = 0x20;
constexpr uint8_t DIPHTHONG = 0x10;
constexpr uint8_t CLOSURE = 0x08;
constexpr uint8_t VOICED = 0x04;
constexpr uint8_t STOP = 0x02;
constexpr uint8_t UNVOICED_PLOSIVE = 0x01;

// Bits of speech_phoneme_flags_2, a separate table, so PUNCTUATION and UNVOICED_PLOSIVE can share
// the value 0x01. Test them with flags_2, not flags.
constexpr uint8_t PUNCTUATION = 0x01;
constexpr uint8_t ALVEOLAR = 0x04;
constexpr uint8_t NASAL = 0x08;
constexpr uint8_t LIQUID = 0x10;
constexpr uint8_t FRICATIVE = 0x20;

constexpr int LAST_SLOT = 254;  // slot 255 is the guard

// Markers and out-of-range entries have no flags.
uint8_t flags(uint8_t p) { return p < speech_phoneme_flags.size() ? speech_phoneme_flags[p] : 0; }
uint8_t flags_2(uint8_t p) { return p < speech_phoneme_flags_2.size() ? speech_phoneme_flags_2[p] : 0; }

// Positions off either end read as the end marker, so the rules can look one or two entries ahead
// without checking bounds.
uint8_t at(const SpeechState& s, int pos) { return pos >= 0 && pos <= LAST_SLOT ? s.phoneme_index[pos] : SPEECH_END; }

uint8_t stress_at(const SpeechState& s, int pos) { return pos >= 0 && pos <= LAST_SLOT ? s.stress[pos] : 0; }

bool is_stressed(uint8_t stress) { return stress >= 1 && stress <= 127; }

// Moves the entries from position to 253 up by one (slot 254 is lost, the guard slot 255 is
// never touched) and writes the new entry at position. Positions past 254 insert nothing.
void insert_phoneme(SpeechState& state, int position, uint8_t phoneme, uint8_t length, uint8_t stress) {
    if (position < 0 || position > LAST_SLOT) return;
    // Runs from the top down so that each entry is copied before it is overwritten. In a full list
    // the end marker itself can drop out, and the guard slot then ends the list.
    for (int k = LAST_SLOT - 1; k >= position; --k) {
        state.phoneme_index[k + 1] = state.phoneme_index[k];
        state.length[k + 1] = state.length[k];
        state.stress[k + 1] = state.stress[k];
    }
    state.phoneme_index[position] = phoneme;
    state.length[position] = length;
    state.stress[position] = stress;
}

}  // namespace

void set_phoneme_input(SpeechState& state, std::string_view text) {
    const size_t nul = text.find('\0');
    if (nul != std::string_view::npos) text = text.substr(0, nul);
    // With 254 characters the end marker lands in slot 254 and the 0 in slot 255, which just fills
    // the input array.
    if (text.size() > 254) text = text.substr(0, 254);
    size_t k = 0;
    for (; k < text.size(); ++k) state.input[k] = static_cast<uint8_t>(text[k]);
    state.input[k] = SPEECH_END_OF_PHONEMES;
    state.input[k + 1] = 0;
}

// Stops with false at the first character that is neither a phoneme code nor a stress code. The
// list is then left half written without an end marker of its own.
bool parse_phonemes(SpeechState& s) {
    int out = 0;
    for (size_t in = 0; in < s.input.size();) {
        const uint8_t c = s.input[in];
        if (c == SPEECH_END_OF_PHONEMES) break;
        // With all 255 slots taken no end marker is written below, so the guard in slot 255 must
        // already be set.
        if (out > LAST_SLOT) break;
        const uint8_t next = in + 1 < s.input.size() ? s.input[in + 1] : 0;
        // A two-letter code first, then a one-letter one (its second letter '*').
        auto find = [&](bool two_letters) {
            for (size_t e = 0; e < speech_phoneme_code_1.size(); ++e)
                if (speech_phoneme_code_1[e] == c && (speech_phoneme_code_2[e] != '*') == two_letters &&
                    (!two_letters || speech_phoneme_code_2[e] == next))
                    return static_cast<int>(e);
            return -1;
        };
        // The longer code is tried first, or its first letter could be taken for a one-letter
        // phoneme.
        int found = find(true);
        const size_t letters = found >= 0 ? 2 : 1;
        if (found < 0) found = find(false);
        if (found >= 0) {
            s.phoneme_index[out++] = static_cast<uint8_t>(found);
            in += letters;
            continue;
        }
        int digit = 0;
        // The stress is the code's place in the table. Place 0 is left out because 0 means that
        // nothing was found.
        for (size_t d = 1; d < speech_stress_codes.size(); ++d)
            if (speech_stress_codes[d] == c) digit = static_cast<int>(d);
        if (digit == 0) return false;
        // A stress code belongs to the phoneme before it. One that comes before any phoneme is
        // accepted and ignored, and of several in a row the last one counts.
        if (out > 0) s.stress[out - 1] = static_cast<uint8_t>(digit);
        ++in;
    }
    if (out <= LAST_SLOT) s.phoneme_index[out] = SPEECH_END;
    return true;
}

// One forward walk in which an inserted entry is visited on the next turn, and previous already
// shows the changes made to the entry before. A branch that ends in continue shuts out the rules
// at the bottom of the loop.
void apply_phoneme_rules(SpeechState& s) {
    for (int pos = 0; pos <= LAST_SLOT; ++pos) {
        uint8_t p = s.phoneme_index[pos];
        if (p == SPEECH_END) return;
        if (p == PAUSE) continue;
        const uint8_t previous = pos > 0 ? s.phoneme_index[pos - 1] : PAUSE;
        const uint8_t next = at(s, pos + 1);
        const uint8_t f = flags(p);

        // The second half goes in behind the diphthong with the same stress. There is no continue
        // here, so a UW still reaches its own rule below.
        if (f & DIPHTHONG) {
            insert_phoneme(s, pos + 1, (f & IY_ENDING) ? YX : WX, 0, s.stress[pos]);
        } else if (p == UL || p == UM || p == UN) {
            // One syllabic code becomes two phonemes, for example UL (78) becomes AX (13) and L
            // (24). The new consonant is visited next, so an L is still open to the L rule.
            const uint8_t consonant = p == UL ? L : p == UM ? M : N;
            s.phoneme_index[pos] = AX;
            insert_phoneme(s, pos + 1, consonant, 0, s.stress[pos]);
            continue;
        } else if ((f & VOWEL) && s.stress[pos] != 0 && next == PAUSE) {
            // Between two stressed vowels parted by a pause, a Q goes in after the pause, directly
            // before the second vowel.
            const uint8_t after = at(s, pos + 2);
            if ((flags(after) & VOWEL) && stress_at(s, pos + 2) != 0) insert_phoneme(s, pos + 2, Q, 0, 0);
            continue;
        } else if (p == R) {
            // The changed slot is already behind the walk, so the CH and J rule below does not add
            // a second part to it.
            if (previous == D) {
                s.phoneme_index[pos - 1] = J;
            } else if (previous == T) {
                s.phoneme_index[pos - 1] = CH;
            } else if (flags(previous) & VOWEL) {
                s.phoneme_index[pos] = RX;
            }
            continue;
        } else if (p == L) {
            if (flags(previous) & VOWEL) s.phoneme_index[pos] = LX;
            continue;
        } else if (p == S) {
            if (previous == G) s.phoneme_index[pos] = Z;
            continue;
        } else if (p == G) {
            // At the end of the list G stays as it is, while K in the same place becomes KX.
            if (next != SPEECH_END && !(flags(next) & IY_ENDING)) s.phoneme_index[pos] = GX;
            continue;
        } else {
            if (p == K && (next == SPEECH_END || !(flags(next) & IY_ENDING))) {
                p = KX;
                s.phoneme_index[pos] = p;
            }
            if (flags(p) & UNVOICED_PLOSIVE) {
                if (previous == S) {
                    // After S the plosive turns into the phoneme 12 places lower: P (66) becomes B
                    // (54), T (69) becomes D (57) and KX (75) becomes GX (63).
                    s.phoneme_index[pos] = static_cast<uint8_t>(p - 12);
                    continue;
                }
                // T goes on, because it may still become DX below.
                if (p != T) continue;
            }
        }

        if (p == UW) {
            if (flags_2(previous) & ALVEOLAR) s.phoneme_index[pos] = UX;
        } else if (p == CH || p == J) {
            insert_phoneme(s, pos + 1, p == CH ? CH_PART : J_PART, 0, s.stress[pos]);
        } else if ((p == T || p == D) && (flags(previous) & VOWEL)) {
            const uint8_t after = at(s, pos + 2);
            // Between vowels T or D becomes DX if the second vowel is unstressed. Across a pause
            // the stress of the second vowel does not matter.
            const bool unstressed_vowel = (flags(next) & VOWEL) && stress_at(s, pos + 1) == 0;
            if (unstressed_vowel || (next == PAUSE && (flags(after) & VOWEL))) s.phoneme_index[pos] = DX;
        }
    }
}

namespace {

// Gives a consonant directly before a stressed vowel the vowel's stress plus one, so a vowel with
// 4 gives its consonant 5. This must run before set_phoneme_lengths, which picks the length table
// by stress.
void copy_stress(SpeechState& s) {
    for (int pos = 0; pos <= LAST_SLOT && s.phoneme_index[pos] != SPEECH_END; ++pos) {
        if (!(flags(s.phoneme_index[pos]) & CONSONANT)) continue;
        if (!(flags(at(s, pos + 1)) & VOWEL)) continue;
        const uint8_t stress = stress_at(s, pos + 1);
        if (is_stressed(stress)) s.stress[pos] = static_cast<uint8_t>(stress + 1);
    }
}

// Sets each length afresh, which also replaces the 0 that the phoneme rules gave to their inserted
// entries.
void set_phoneme_lengths(SpeechState& s) {
    for (int pos = 0; pos <= LAST_SLOT && s.phoneme_index[pos] != SPEECH_END; ++pos) {
        const uint8_t p = s.phoneme_index[pos];
        if (p < speech_stressed_lengths.size())
            s.length[pos] = is_stressed(s.stress[pos]) ? speech_stressed_lengths[p] : speech_unstressed_lengths[p];
        else
            s.length[pos] = 0;
    }
}

// Adjusts the table lengths by context in two walks. The first stretches the sounds before
// punctuation, and the second works on those stretched values, so the order affects the result.
void adjust_lengths(SpeechState& s) {
    for (int punctuation = 1; punctuation <= LAST_SLOT && s.phoneme_index[punctuation] != SPEECH_END; ++punctuation) {
        if (!(flags_2(s.phoneme_index[punctuation]) & PUNCTUATION)) continue;
        int vowel = punctuation - 1;
        while (vowel > 0 && !(flags(s.phoneme_index[vowel]) & VOWEL)) --vowel;
        if (vowel == 0) break;
        for (int k = vowel; k < punctuation; ++k) {
            const uint8_t p = s.phoneme_index[k];
            // Half as long again plus one, so 8 becomes 13. Unvoiced fricatives keep their length.
            if (!(flags_2(p) & FRICATIVE) || (flags(p) & VOICED))
                s.length[k] = static_cast<uint8_t>(s.length[k] + s.length[k] / 2 + 1);
        }
    }

    for (int pos = 0; pos <= LAST_SLOT && s.phoneme_index[pos] != SPEECH_END; ++pos) {
        const uint8_t p = s.phoneme_index[pos];
        const uint8_t next = at(s, pos + 1);
        uint8_t& length = s.length[pos];
        if (flags(p) & VOWEL) {
            if (next == SPEECH_END) continue;
            const uint8_t fn = flags(next);
            if (fn & CONSONANT) {
                // A vowel of length 12 becomes 16 before a voiced consonant and 11 before an
                // unvoiced plosive.
                if (fn & VOICED) {
                    length = static_cast<uint8_t>(length + length / 4 + 1);
                } else if (fn & UNVOICED_PLOSIVE) {
                    length = static_cast<uint8_t>(length - length / 8);
                }
            } else if ((next == RX || next == LX) && (flags(at(s, pos + 2)) & CONSONANT)) {
                length = static_cast<uint8_t>(length - 1);
            }
            continue;
        }
        if ((flags_2(p) & NASAL) && (flags(next) & STOP)) {
            // These fixed values replace whatever the first walk made. The stop is visited next,
            // and a further stop behind it would still cut its 6 to 4.
            length = 5;
            s.length[pos + 1] = 6;  // next is a phoneme, so pos + 1 <= 254
            continue;
        }
        if (flags(p) & STOP) {
            // Pauses between two stops are looked through. Both stops are roughly halved, so 6
            // becomes 4, and the middle one of three is cut twice.
            int later = pos + 1;
            while (later <= LAST_SLOT && s.phoneme_index[later] == PAUSE) ++later;
            if (flags(at(s, later)) & STOP) {
                s.length[later] = static_cast<uint8_t>(s.length[later] / 2 + 1);
                length = static_cast<uint8_t>(length / 2 + 1);
            }
            continue;
        }
        if ((flags_2(p) & LIQUID) && pos > 0 && (flags(s.phoneme_index[pos - 1]) & STOP))
            length = static_cast<uint8_t>(length - 2);
    }
}

// Follows each stop with its two parts, which sit directly behind it in the tables: B (54) is
// followed by 55 and 56. It has to run after adjust_lengths, whose rules for neighbouring stops
// would otherwise match a stop and its own parts.
void expand_stop_consonants(SpeechState& s) {
    int pos = 0;
    while (pos <= LAST_SLOT && s.phoneme_index[pos] != SPEECH_END) {
        const uint8_t p = s.phoneme_index[pos];
        // Only a stop itself has parts; the parts carry the stop flag too but no code.
        if (!(flags(p) & STOP) || speech_phoneme_code_1[p] == '*') {
            ++pos;
            continue;
        }
        if (flags(p) & UNVOICED_PLOSIVE) {
            int later = pos + 1;
            while (later <= LAST_SLOT && s.phoneme_index[later] == PAUSE) ++later;
            // An unvoiced plosive stays single when the next sound after any pauses has the
            // closure flag or is H or X. At the end of the list it does get its parts.
            const uint8_t n = at(s, later);
            if (n != SPEECH_END && ((flags(n) & CLOSURE) || n == H || n == X)) {
                ++pos;
                continue;
            }
        }
        const uint8_t stress = s.stress[pos];
        insert_phoneme(s, pos + 1, static_cast<uint8_t>(p + 1), speech_unstressed_lengths[p + 1], stress);
        insert_phoneme(s, pos + 2, static_cast<uint8_t>(p + 2), speech_unstressed_lengths[p + 2], stress);
        pos += 3;
    }
}

// Cuts the list into breath groups, each of which speak renders as a chunk. A break goes in after
// punctuation, or at the last pause once the running length reaches 232, because a chunk has 256
// frame slots.
void insert_breaths(SpeechState& s) {
    uint8_t sum = 0;
    int last_pause = -1;
    int pos = 0;
    while (pos <= LAST_SLOT && s.phoneme_index[pos] != SPEECH_END) {
        const uint8_t p = s.phoneme_index[pos];
        sum = static_cast<uint8_t>(sum + s.length[pos]);
        if (sum < 232) {
            // A break has no flags, so it is passed over like any other phoneme.
            if (flags_2(p) & PUNCTUATION) {
                insert_phoneme(s, pos + 1, SPEECH_BREAK, 0, 0);
                sum = 0;
                pos += 2;
            } else {
                if (p == PAUSE) last_pause = pos;
                ++pos;
            }
            continue;
        }
        // Without a pause there is nowhere to cut, so the rest of the list stays unbroken.
        if (last_pause < 0) return;
        // The pause is kept: a later overflow before the next pause breaks here again. Each
        // such break pushes the list on by one slot, so the pass still ends.
        s.phoneme_index[last_pause] = Q;
        s.length[last_pause] = 4;
        s.stress[last_pause] = 0;
        insert_phoneme(s, last_pause + 1, SPEECH_BREAK, 0, 0);
        sum = 0;
        // Goes back to the first phoneme behind the new break, so that the lengths after the pause
        // are counted towards the new group.
        pos = last_pause + 2;
    }
}

}  // namespace

// Starts from the input each time, so it can be repeated on one state. Stress is cleared first
// because the parser writes it just where a stress code stands, and the guard is set before
// anything walks the list.
bool prepare_phonemes(SpeechState& s) {
    s.stress.fill(0);
    s.length.fill(0);
    s.chunk_index.fill(0);
    s.chunk_stress.fill(0);
    s.chunk_length.fill(0);
    s.output_position = 0;
    s.phoneme_index[255] = SPEECH_END;
    if (!parse_phonemes(s)) return false;
    apply_phoneme_rules(s);
    copy_stress(s);
    set_phoneme_lengths(s);
    adjust_lengths(s);
    expand_stop_consonants(s);
    insert_breaths(s);
    return true;
}
