/*
 * Starts both frequency members from speech_frequency_1 and speech_frequency_2.
 */
#include "app/model/speech/SpeechState.h"

#include "app/model/speech/speech_tables.h"

SpeechState::SpeechState() : frequency_1(speech_frequency_1), frequency_2(speech_frequency_2) {}
