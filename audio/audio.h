#pragma once
// Audio input and output: audio units, buffers, envelope, wavetables, samples and audio files.
// The SDL audio record, the block dispatch, decoding and the DSP helpers have their own headers.

#include "audio/ADSR.h"
#include "audio/AudioFileReader.h"
#include "audio/AudioUnitInfo.h"
#include "audio/IMovieAudioSource.h"
#include "audio/SamplerT.h"
#include "audio/WavWriter.h"
#include "audio/Wavetable.h"
#include "audio/waveforms.h"
