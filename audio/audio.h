#pragma once
// Audio input and output: audio units, the SDL audio record, buffers, envelope, wavetables, audio files.

#include "audio/ADSR.h"
#include "audio/AudioFileReader.h"
#include "audio/AudioUnitInfo.h"
#include "audio/IMovieAudioSource.h"
#include "audio/SamplerT.h"
#include "audio/SubsystemAudioSDL.h"
#include "audio/WavWriter.h"
#include "audio/Wavetable.h"
#include "audio/audio_block_dispatch.h"
#include "audio/audio_decoding.h"
#include "audio/denormals.h"
#include "audio/dsp_vectors.h"
#include "audio/waveforms.h"
