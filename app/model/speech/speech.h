#pragma once
// The speech synthesiser: English text or phoneme codes to a sample.
#include "app/model/speech/synthesize_speech.h"
