#include "app/model/speech/phoneme_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "app/model/speech/SpeechState.h"
#include "app/model/speech/speech_tables.h"

namespace {

std::string name_of(uint8_t p) {
    if (p == SPEECH_BREAK) return "|";
    if (p == 0) return "_";
    std::string name(1, static_cast<char>(speech_phoneme_code_1[p]));
    if (speech_phoneme_code_2[p] != '*') name += static_cast<char>(speech_phoneme_code_2[p]);
    return name;
}

std::string list_of(const SpeechState& s) {
    std::string out;
    for (int pos = 0; pos < 256 && s.phoneme_index[pos] != SPEECH_END; ++pos) {
        if (!out.empty()) out += ' ';
        out += name_of(s.phoneme_index[pos]);
    }
    return out;
}

// The list after parsing and the phoneme rules only.
std::string after_rules(const std::string& codes) {
    SpeechState s;
    s.phoneme_index[255] = SPEECH_END;
    set_phoneme_input(s, codes);
    if (!parse_phonemes(s)) return "parse failed";
    apply_phoneme_rules(s);
    return list_of(s);
}

struct Case {
    const char* codes;
    const char* list;
};

TEST(PhonemeRules, RewritesAndInsertions) {
    const Case cases[] = {
        {"SPIY", "S B IY"},  // parsed as S P IY
        {"STAA", "S D AA"},
        {"SKUH", "S GX UH"},
        {"EY", "EY YX"},
        {"AW", "AW WX"},
        {"NUW", "N UX WX"},
        {"TREY", "CH R EY YX"},  // no part of CH follows the rewritten T
        {"DREY", "J R EY YX"},
        {"AAR", "AA RX"},
        {"AAL", "AA LX"},
        {"UL", "AX LX"},
        {"UM", "AX M"},
        {"UN", "AX N"},
        {"CH", "CH *"},
        {"J", "J *"},
        {"KIY", "K IY"},
        {"KUH", "KX UH"},
        {"K", "KX"},  // a K at the very end
        {"G", "G"},   // a G at the very end stays
        {"GUH", "GX UH"},
        {"AA5 AA5", "AA _ Q AA"},
        {"AA5 AA", "AA _ AA"},  // the second vowel has no stress
        {"AATAX", "AA DX AX"},
        {"AAT AX", "AA DX _ AX"},
        {"AATAA5", "AA T AA"},
    };
    for (const auto& c : cases) EXPECT_EQ(after_rules(c.codes), c.list) << c.codes;
}

TEST(PhonemeRules, TableBytesDecideWhereTheyDifferFromThePhonemeLists) {
    // AA carries the IY-ending flag in the phoneme table, so a K before it stays K (not KX),
    // and a G before it stays G.
    EXPECT_EQ(speech_phoneme_flags[speech_phoneme::AA] & 0x20, 0x20);
    EXPECT_EQ(after_rules("KAA"), "K AA");
    EXPECT_EQ(after_rules("GAA"), "G AA");
    // "*" is the code of the part of CH, so it parses as that phoneme and is no stress mark.
    EXPECT_EQ(after_rules("IY*"), "IY *");
    // The second flags byte carries bits no pass reads (0x80, 0xC1, 0x40); they change nothing.
    EXPECT_EQ(speech_phoneme_flags_2[speech_phoneme::Q], 0x40);
    EXPECT_EQ(after_rules("Q AA"), "Q _ AA");
}

TEST(PhonemeRules, ParsingAndStress) {
    SpeechState s;
    set_phoneme_input(s, "1IY1 AA8");
    ASSERT_TRUE(parse_phonemes(s));
    EXPECT_EQ(list_of(s), "IY _ AA");
    EXPECT_EQ(s.stress[0], 1);
    EXPECT_EQ(s.stress[1], 0);
    EXPECT_EQ(s.stress[2], 8);

    for (const char* bad : {"iy", "IY9", "AA5 aa", "H", "IY\tAA"}) {
        SpeechState t;
        set_phoneme_input(t, bad);
        EXPECT_FALSE(prepare_phonemes(t)) << bad;
    }
}

TEST(PhonemeRules, StressAndLengths) {
    SpeechState s;
    set_phoneme_input(s, "MAA5");
    ASSERT_TRUE(prepare_phonemes(s));
    EXPECT_EQ(list_of(s), "M AA");
    EXPECT_EQ(s.stress[0], 6);  // the consonant takes the vowel's stress plus 1
    EXPECT_EQ(s.length[0], speech_stressed_lengths[speech_phoneme::M]);
    EXPECT_EQ(s.length[1], 15);  // a vowel at the end of the list keeps its stressed length

    SpeechState t;
    set_phoneme_input(t, "AAM");  // a vowel before a voiced consonant: 11 + 11 / 4 + 1
    ASSERT_TRUE(prepare_phonemes(t));
    EXPECT_EQ(t.length[0], 11 + 2 + 1);

    SpeechState u;
    set_phoneme_input(u, "AAP");  // before an unvoiced plosive: 11 - 11 / 8
    ASSERT_TRUE(prepare_phonemes(u));
    EXPECT_EQ(u.length[0], 10);
}

TEST(PhonemeRules, StopConsonantsGetTheirParts) {
    SpeechState s;
    set_phoneme_input(s, "AABAA");
    ASSERT_TRUE(prepare_phonemes(s));
    EXPECT_EQ(list_of(s), "AA B * * AA");
    EXPECT_EQ(s.phoneme_index[2], speech_phoneme::B + 1);
    EXPECT_EQ(s.length[2], speech_unstressed_lengths[speech_phoneme::B + 1]);
    EXPECT_EQ(s.length[3], speech_unstressed_lengths[speech_phoneme::B + 2]);

    SpeechState t;
    set_phoneme_input(t, "AAPM");  // an unvoiced plosive before a closure keeps no parts
    ASSERT_TRUE(prepare_phonemes(t));
    EXPECT_EQ(list_of(t), "AA P M");
}

TEST(PhonemeRules, BreathGroups) {
    // Ten stressed AA are 150 frames; the overflow comes in the second run and breaks at the pause.
    std::string codes;
    for (int k = 0; k < 10; ++k) codes += "AA5";
    SpeechState s;
    set_phoneme_input(s, codes + " " + codes);
    ASSERT_TRUE(prepare_phonemes(s));
    EXPECT_EQ(s.phoneme_index[10], speech_phoneme::Q);
    EXPECT_EQ(s.length[10], 4);
    EXPECT_EQ(s.phoneme_index[11], SPEECH_BREAK);
    EXPECT_EQ(s.phoneme_index[12], speech_phoneme::Q);  // the glottal stop between the vowels

    // Punctuation ends a breath group.
    SpeechState t;
    set_phoneme_input(t, "AA.AA");
    ASSERT_TRUE(prepare_phonemes(t));
    EXPECT_EQ(list_of(t), "AA . | AA");

    // Without a pause an overflow ends the pass with no break.
    SpeechState u;
    set_phoneme_input(u, codes + codes);
    ASSERT_TRUE(prepare_phonemes(u));
    EXPECT_EQ(list_of(u).find('|'), std::string::npos);
}

TEST(PhonemeRules, FullListsKeepTheirGuard) {
    // Each of these grows past 255 entries through insertions.
    auto repeat = [](const std::string& unit) {
        std::string s;
        while (s.size() + unit.size() <= 254) s += unit;
        return s;
    };
    for (const std::string& codes : {repeat("CH"), repeat("EY"), repeat("UL"), repeat("B"), repeat("AA5 "), repeat("T"),
                                     " " + repeat("AA5"), repeat("AA."), repeat("AA5 AA5")}) {
        SpeechState s;
        set_phoneme_input(s, codes);
        ASSERT_TRUE(prepare_phonemes(s)) << codes;
        EXPECT_EQ(s.phoneme_index[255], SPEECH_END) << codes;
    }
}

TEST(PhonemeRules, InputIsCutTo254Characters) {
    SpeechState s;
    set_phoneme_input(s, std::string(300, 'S'));
    EXPECT_EQ(s.input[253], 'S');
    EXPECT_EQ(s.input[254], SPEECH_END_OF_PHONEMES);
    set_phoneme_input(s, std::string("AA\0S", 4));
    EXPECT_EQ(s.input[2], SPEECH_END_OF_PHONEMES);
}

}  // namespace
