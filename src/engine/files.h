// files.h: the shared path buffer, whole-file reading and bounded formatting.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int PATH_BUFFER_SIZE = 1024;  // characters, including the NUL

// Every file the program opens is named by this buffer at the moment of
// opening; each asset_path call overwrites it.
extern char path_buffer[PATH_BUFFER_SIZE];

// Writes "./" "/" name into path_buffer (a relative path with a doubled
// separator, which file systems accept), cut to 1023 characters.
void asset_path(const char* name);

// Reads the file named in path_buffer as raw bytes. Returns a malloc'd buffer
// holding the bytes plus a terminating NUL (the caller frees it) and stores the
// size in *size_out when given; returns null and leaves *size_out alone when
// the file cannot be opened or read.
char* file_read_whole(uint32_t* size_out);

// printf-style formatting into dst; the result is cut to capacity - 1
// characters and always NUL-terminated (nothing is written when capacity is 0).
// Returns dst.
char* format_into(char* dst, uint16_t capacity, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
