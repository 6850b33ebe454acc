// wav.h: the WAV reader for sound effects: 16-bit mono PCM in a RIFF/WAVE
// file, read from bytes already in memory.
//
// Sound files are untrusted bytes: every chunk is checked to lie inside the
// data before it is read, and anything but the one format the game plays is
// refused with a message, never guessed at. No audio library is needed, so
// tests and fuzzers drive the same path the audio module uses.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint32_t WAV_RATE_MIN = 8000;   // Hz; slower rates are refused as damaged
constexpr uint32_t WAV_RATE_MAX = 96000;  // Hz; faster rates are refused as damaged

struct WavSound {
    int16_t* samples;  // mono 16-bit PCM, malloc'd; null when refused
    uint32_t sample_count;
    uint32_t sample_rate;  // Hz
};

// Reads the `size` bytes of a RIFF/WAVE file: PCM (format 1), 1 channel, 16
// bits (2-byte blocks), a rate within WAV_RATE_MIN..WAV_RATE_MAX, and a data
// chunk that lies wholly inside the file with an even, non-zero byte count.
// Chunks the reader does not use (LIST and the like) are skipped, with the
// pad byte after an odd-sized chunk; the walk stops once fmt and data are
// both found, so anything after them is ignored. A data chunk whose stated
// size runs past the end of the file is refused as cut short (also the
// "unknown length" 0xFFFFFFFF some streaming writers leave behind). Anything
// else is refused with one message on stderr naming `name` and what is
// wrong, and *out stays zeroed. On success *out owns the samples.
bool wav_decode(const uint8_t* data, size_t size, const char* name, WavSound* out);

// Frees the samples and zeroes the record (null samples or a null record are fine).
void wav_free(WavSound* sound);
