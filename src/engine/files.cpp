// files.cpp: the shared path buffer, safe file reading and bounded formatting.
#include "engine/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

char path_buffer[PATH_BUFFER_SIZE];

namespace {

const char* read_problem = "";
bool read_missing;

bool fail(const char* problem) {
    read_problem = problem;
    read_missing = false;
    return false;
}

// Opens path_buffer for reading. O_NONBLOCK makes opening a FIFO without a
// writer return at once (a regular file ignores the flag); the type is then
// checked on the open descriptor, so nothing can swap the file in between.
bool open_regular(int* fd_out, struct stat* st) {
    int fd = open(path_buffer, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const bool missing = errno == ENOENT;
        fail(missing ? "no such file" : strerror(errno));
        read_missing = missing;
        return false;
    }
    if (fstat(fd, st) != 0) {
        const int err = errno;
        close(fd);
        return fail(strerror(err));
    }
    if (!S_ISREG(st->st_mode)) {
        close(fd);
        return fail("not a regular file");
    }
    *fd_out = fd;
    return true;
}

// Reads up to `size` bytes; the count read, short only at the end of the file.
int64_t read_up_to(int fd, uint8_t* dst, uint32_t size) {
    uint32_t got = 0;
    while (got < size) {
        ssize_t n = read(fd, dst + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        got += uint32_t(n);
    }
    return got;
}

}  // namespace

void asset_path(const char* name) {
    snprintf(path_buffer, sizeof path_buffer, "%s/%s", "./", name);
}

const char* file_read_problem() { return read_problem; }

bool file_read_missing() { return read_missing; }

char* file_read_whole(uint32_t* size_out) {
    int fd;
    struct stat st;
    if (!open_regular(&fd, &st)) return nullptr;
    if (st.st_size < 0 || uint64_t(st.st_size) > FILE_READ_MAX) {
        close(fd);
        fail("larger than 64 MiB");
        return nullptr;
    }
    const uint32_t size = uint32_t(st.st_size);
    char* data = static_cast<char*>(malloc(size_t(size) + 1));
    if (!data) {
        close(fd);
        fail("out of memory");
        return nullptr;
    }
    const int64_t got = read_up_to(fd, reinterpret_cast<uint8_t*>(data), size);
    const int err = errno;
    close(fd);
    // A file that shrank while being read is as unreadable as a failed read.
    if (got != int64_t(size)) {
        free(data);
        fail(got < 0 ? strerror(err) : "changed while being read");
        return nullptr;
    }
    data[size] = '\0';
    if (size_out) *size_out = size;
    return data;
}

int32_t file_read_prefix(uint8_t* dst, uint32_t capacity) {
    int fd;
    struct stat st;
    if (!open_regular(&fd, &st)) return -1;
    // Capped so the count always fits the result.
    if (capacity > FILE_READ_MAX) capacity = FILE_READ_MAX;
    const int64_t got = read_up_to(fd, dst, capacity);
    const int err = errno;
    close(fd);
    if (got < 0) {
        fail(strerror(err));
        return -1;
    }
    return int32_t(got);
}

char* format_into(char* dst, uint16_t capacity, const char* format, ...) {
    if (capacity == 0) return dst;
    va_list args;
    va_start(args, format);
    vsnprintf(dst, capacity, format, args);
    va_end(args);
    return dst;
}
