// wav.cpp: RIFF chunk walk, format checks and sample copy for 16-bit mono WAV.
#include "audio/wav.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/say.h"

namespace {

constexpr size_t RIFF_HEADER = 12;  // "RIFF", size, "WAVE"
constexpr size_t CHUNK_HEADER = 8;  // id, size
constexpr uint32_t FMT_MIN = 16;    // bytes of a PCM fmt chunk
constexpr uint16_t FORMAT_PCM = 1;

uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) { return uint32_t(le16(p)) | uint32_t(le16(p + 2)) << 16; }

bool id_is(const uint8_t* p, const char* id) { return memcmp(p, id, 4) == 0; }

// The chunk id as printable text for messages.
void chunk_name(const uint8_t* id, char out[5]) {
    for (int i = 0; i < 4; i++) out[i] = (id[i] >= 32 && id[i] < 127) ? char(id[i]) : '?';
    out[4] = '\0';
}

struct Chunk {
    const uint8_t* body;  // null when the chunk was not found
    uint32_t size;        // bytes, without the header and pad byte
};

// Finds the first fmt and data chunks; false after one message when the
// bytes are not a WAVE file or a chunk met before both runs past the end.
bool find_chunks(const uint8_t* data, size_t size, const char* name, Chunk* fmt, Chunk* body) {
    if (!data || size < RIFF_HEADER || !id_is(data, "RIFF")) {
        say("sound: %s is not a WAV file (no RIFF header)\n", name);
        return false;
    }
    if (!id_is(data + 8, "WAVE")) {
        say("sound: %s is a RIFF file but not WAVE\n", name);
        return false;
    }
    // The size in the RIFF header is not trusted: the walk is bounded by
    // the bytes actually there.
    size_t pos = RIFF_HEADER;
    while (!(fmt->body && body->body) && size - pos >= CHUNK_HEADER) {
        const uint8_t* id = data + pos;
        const uint32_t length = le32(data + pos + 4);
        if (length > size - pos - CHUNK_HEADER) {
            char id_text[5];
            chunk_name(id, id_text);
            say("sound: %s is cut short (its \"%s\" chunk says %u bytes, %zu are left)\n", name,
                id_text, length, size - pos - CHUNK_HEADER);
            return false;
        }
        const Chunk chunk = {data + pos + CHUNK_HEADER, length};
        if (id_is(id, "fmt ") && !fmt->body) *fmt = chunk;
        if (id_is(id, "data") && !body->body) *body = chunk;
        // Odd-sized chunks are followed by a pad byte; a file that ends
        // right before that byte simply ends the walk.
        pos += CHUNK_HEADER + size_t(length);
        if (length & 1) {
            if (pos == size) break;
            pos++;
        }
    }
    if (!fmt->body) {
        say("sound: %s has no fmt chunk\n", name);
        return false;
    }
    if (!body->body) {
        say("sound: %s has no data chunk\n", name);
        return false;
    }
    return true;
}

// The fmt chunk describes exactly 16-bit mono PCM at a usable rate.
bool format_playable(const Chunk& fmt, const char* name, uint32_t* rate) {
    if (fmt.size < FMT_MIN) {
        say("sound: %s has a fmt chunk of %u bytes, too short (PCM needs %u)\n", name, fmt.size,
            FMT_MIN);
        return false;
    }
    const uint16_t format = le16(fmt.body);
    const uint16_t channels = le16(fmt.body + 2);
    const uint32_t sample_rate = le32(fmt.body + 4);
    const uint16_t block_align = le16(fmt.body + 12);
    const uint16_t bits = le16(fmt.body + 14);
    if (format != FORMAT_PCM) {
        say("sound: %s is not plain PCM (format %u), only 16-bit mono PCM is played\n", name,
            format);
        return false;
    }
    if (channels != 1) {
        say("sound: %s has %u channels, only mono is played\n", name, channels);
        return false;
    }
    if (bits != 16) {
        say("sound: %s has %u-bit samples, only 16-bit samples are played\n", name, bits);
        return false;
    }
    if (block_align != 2) {
        say("sound: %s has %u-byte sample frames, 16-bit mono takes 2\n", name, block_align);
        return false;
    }
    if (sample_rate < WAV_RATE_MIN || sample_rate > WAV_RATE_MAX) {
        say("sound: %s has a sample rate of %u Hz, outside %u..%u Hz\n", name, sample_rate,
            WAV_RATE_MIN, WAV_RATE_MAX);
        return false;
    }
    *rate = sample_rate;
    return true;
}

}  // namespace

bool wav_decode(const uint8_t* data, size_t size, const char* name, WavSound* out) {
    *out = WavSound{};
    Chunk fmt = {}, body = {};
    uint32_t rate = 0;
    if (!find_chunks(data, size, name, &fmt, &body)) return false;
    if (!format_playable(fmt, name, &rate)) return false;
    if (body.size & 1) {
        say("sound: %s has a data chunk of %u bytes, not a whole number of samples\n", name,
            body.size);
        return false;
    }
    if (body.size == 0) {
        say("sound: %s has no samples (empty data chunk)\n", name);
        return false;
    }
    const uint32_t count = body.size / 2;
    int16_t* samples = static_cast<int16_t*>(malloc(size_t(count) * sizeof(int16_t)));
    if (!samples) {
        say("sound: %s: no memory for %u samples\n", name, count);
        return false;
    }
    // Little-endian in the file whatever the host's byte order.
    for (uint32_t i = 0; i < count; i++) samples[i] = int16_t(le16(body.body + 2 * size_t(i)));
    out->samples = samples;
    out->sample_count = count;
    out->sample_rate = rate;
    return true;
}

void wav_free(WavSound* sound) {
    if (!sound) return;
    free(sound->samples);
    *sound = WavSound{};
}
