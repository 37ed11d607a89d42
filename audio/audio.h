#pragma once
// Audio input and output: audio units, the SDL audio record, buffers, envelope, wavetables, audio files.

#include "audio/AudioFileReader.h"
#include "audio/WavWriter.h"
#include "audio/audio_decoding.h"
#include "audio/denormals.h"
