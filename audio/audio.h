#pragma once
// Audio input and output: audio units, the SDL audio record, buffers, envelope, wavetables, audio files.
