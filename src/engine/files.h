// files.h: the shared path buffer, safe file reading and bounded formatting.
//
// Every file is opened without blocking and read only when it is a regular
// file: a FIFO or a device named like a data or saved file is refused at
// once instead of hanging start-up, and nothing is read past a size limit.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int PATH_BUFFER_SIZE = 1024;  // characters, including the NUL

// The largest file file_read_whole reads (the shipped assets are a few
// hundred kilobytes at most).
constexpr uint32_t FILE_READ_MAX = 64u << 20;

// Every file the program opens is named by this buffer at the moment of
// opening; each asset_path call overwrites it.
extern char path_buffer[PATH_BUFFER_SIZE];

// Writes "./" "/" name into path_buffer (a relative path with a doubled
// separator, which file systems accept), cut to 1023 characters.
void asset_path(const char* name);

// Reads the regular file named in path_buffer as raw bytes. Returns a
// malloc'd buffer holding the bytes plus a terminating NUL (the caller frees
// it) and stores the size in *size_out when given; returns null and leaves
// *size_out alone when the file is missing, is not a regular file, is larger
// than FILE_READ_MAX or cannot be read (file_read_problem says which).
char* file_read_whole(uint32_t* size_out);

// Reads at most `capacity` bytes from the start of the regular file named in
// path_buffer into dst, whatever the file's size. Returns the bytes read (0
// for an empty file), or -1 as file_read_whole fails.
int32_t file_read_prefix(uint8_t* dst, uint32_t capacity);

// Why the last file_read_whole or file_read_prefix failed, as a short text:
// "no such file", "not a regular file", "larger than 64 MiB", or the
// system's reason.
const char* file_read_problem();

// True when the last failure was a file that does not exist, which readers
// of optional files take as no file at all.
bool file_read_missing();

// printf-style formatting into dst; the result is cut to capacity - 1
// characters and always NUL-terminated (nothing is written when capacity is 0).
// Returns dst.
char* format_into(char* dst, uint16_t capacity, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
