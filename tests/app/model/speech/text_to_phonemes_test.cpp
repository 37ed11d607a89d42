#include "app/model/speech/text_to_phonemes.h"

#include <gtest/gtest.h>

#include <string>

#include "app/model/speech/SpeechState.h"
#include "app/model/speech/speech_tables.h"

namespace {

// The reciter's output with the end code shown as "#".
std::string convert(const std::string& text, int* result = nullptr) {
    std::string buffer = text + "[";
    const int r = text_to_phonemes(buffer);
    if (result) *result = r;
    std::string shown;
    for (char c : buffer) shown += static_cast<unsigned char>(c) == SPEECH_END_OF_PHONEMES ? '#' : c;
    return shown;
}

struct Case {
    const char* text;
    const char* phonemes;
};

TEST(TextToPhonemes, RulesAndPunctuation) {
    const Case cases[] = {
        {"", " #"},
        {"tarnwick", " TAA5RNWIHK#"},
        {"TarnWick", " TAA5RNWIHK#"},
        {"A.", " EH4Y. #"},          // a lone letter with a point is spelled
        {"the end", " DHIY EHND#"},  // THE before a vowel
        {"the cat", " DHAX KAET#"},
        {"wishes", " WIHSHIHZ#"},  // ES after SH
        {"hat", " /HAET#"},
        {"it's", " IHTS#"},                // the apostrophe is silent
        {"64", " SIH4KSTIY FOHR#"},        // a number standing alone
        {"3.5", "  THRIY4 POYNT FAY4V#"},  // a decimal point is spoken
        {"end.", " EHND.#"},               // a sentence end is the period code
        {"wow!", " WOW.#"},
        {"what?", " WHAHT?#"},        // the table reads "(?)=?"
        {"ab{cd", " AEB#"},           // "{" folds to "[" and ends the text
        {"a(b)c", " AH BIY4 SIY4#"},  // classless characters become pauses
    };
    for (const auto& c : cases) {
        int result = 0;
        EXPECT_EQ(convert(c.text, &result), c.phonemes) << c.text;
        EXPECT_EQ(result, 1) << c.text;
    }
}

TEST(TextToPhonemes, EveryPrintableCharacterConverts) {
    for (int c = 32; c < 127; ++c) {
        int result = 0;
        const std::string out = convert(std::string(3, static_cast<char>(c)) + " a", &result);
        EXPECT_EQ(result, 1) << "character " << c;
        EXPECT_EQ(out.back(), '#');
    }
}

TEST(TextToPhonemes, LongTextIsCutAtTheFirstPauseAfter120Characters) {
    std::string text;
    for (int k = 0; k < 40; ++k) text += "cat ";
    std::string expected;
    for (int k = 0; k < 25; ++k) expected += " KAET";
    EXPECT_EQ(convert(text), expected + "#");

    // A word that crosses position 120 is still converted in full, and nothing follows it.
    std::string crossing;
    for (int k = 0; k < 23; ++k) crossing += "cat ";
    EXPECT_EQ(convert(crossing + "catamaran cat"), expected.substr(0, 115) + convert("catamaran"));
}

TEST(TextToPhonemes, OutputNeverLeavesItsBuffer) {
    // Each X writes two characters and no pause comes, so only the buffer bound ends the word.
    const std::string words[] = {std::string(300, 'X'), std::string(254, 'X'),
                                 std::string(127, 'X') + "ab" + std::string(125, 'b')};
    for (const auto& text : words) {
        int result = 0;
        const std::string out = convert(text, &result);
        EXPECT_EQ(result, 1);
        EXPECT_LE(out.size(), 256u);
        EXPECT_EQ(out.back(), '#');
        EXPECT_EQ(out.find('#'), out.size() - 1);
    }
}

TEST(TextToPhonemes, TextWithoutEndIsReadToThe254thCharacter) {
    // 254 characters leave no "[" in the working copy; the code after them reads as a pause.
    std::string text = "cat";
    text += std::string(251, ' ');
    EXPECT_EQ(convert(text).substr(0, 5), " KAET");
    EXPECT_EQ(convert(text).back(), '#');
}

// Where the rule tables differ from their description, the tables hold: 40 punctuation rules
// (not 41) between the lead-in and the trailer, and E's index at its group header.
TEST(TextToPhonemes, RuleTableLayout) {
    int ends = 0;
    for (size_t k = 4; k < 445; ++k) ends += (speech_punctuation_rules[k] & 0x80) != 0;
    EXPECT_EQ(ends, 40);
    for (int letter = 0; letter < 26; ++letter) {
        const size_t at = speech_letter_index[letter];
        EXPECT_EQ(speech_letter_rules[at], ']') << letter;
        EXPECT_EQ(speech_letter_rules[at + 1], ('A' + letter) | 0x80) << letter;
    }
    EXPECT_EQ(speech_letter_index['E' - 'A'], 831);
}

}  // namespace
