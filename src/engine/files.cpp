// files.cpp: the shared path buffer, whole-file reading and bounded formatting.
#include "engine/files.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

char path_buffer[PATH_BUFFER_SIZE];

void asset_path(const char* name) {
    snprintf(path_buffer, sizeof path_buffer, "%s/%s", "./", name);
}

char* file_read_whole(uint32_t* size_out) {
    FILE* f = fopen(path_buffer, "rb");
    if (!f) return nullptr;
    if (fseek(f, 0, SEEK_END) != 0) {
        fclose(f);
        return nullptr;
    }
    long len = ftell(f);
    // A directory or an unseekable stream reports a negative length.
    if (len < 0 || (unsigned long)len > 0xFFFFFFFEul || fseek(f, 0, SEEK_SET) != 0) {
        fclose(f);
        return nullptr;
    }
    uint32_t size = (uint32_t)len;
    char* data = (char*)malloc(size_t(size) + 1);
    if (!data) {
        fclose(f);
        return nullptr;
    }
    size_t got = fread(data, 1, size, f);
    fclose(f);
    if (got != size) {
        free(data);
        return nullptr;
    }
    data[size] = '\0';
    if (size_out) *size_out = size;
    return data;
}

char* format_into(char* dst, uint16_t capacity, const char* format, ...) {
    if (capacity == 0) return dst;
    va_list args;
    va_start(args, format);
    vsnprintf(dst, capacity, format, args);
    va_end(args);
    return dst;
}
