#pragma once
// English text to the phoneme codes that the phoneme parser reads.
#include <string>

// On entry the buffer holds the text followed by "["; on return the phoneme codes followed by the
// end-of-phonemes code 155. Only the first 254 characters of the text are read, and the output ends
// at the first pause after 120 characters. Returns 0 when the rule tables hold something unusable.
int text_to_phonemes(std::string& buffer);
