// say.cpp: messages to stderr or to an installed sink.
#include "engine/say.h"

#include <cstdio>
#include <cstdlib>

namespace {

SaySink sink;

}  // namespace

void vsay(const char* format, va_list args) {
    if (!sink) {
        vfprintf(stderr, format, args);
        return;
    }
    va_list copy;
    va_copy(copy, args);
    char small[512];
    const int n = vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0) return;
    if (size_t(n) < sizeof small) {
        sink(small);
        return;
    }
    // A long message (a path near the limit, say) is formatted whole.
    char* big = static_cast<char*>(malloc(size_t(n) + 1));
    if (!big) return;
    vsnprintf(big, size_t(n) + 1, format, args);
    sink(big);
    free(big);
}

void say(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vsay(format, args);
    va_end(args);
}

void say_set_sink(SaySink s) { sink = s; }
