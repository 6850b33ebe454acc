// say.h: where the program's messages for a person go. Every problem the
// program reports (a damaged file, a refused setting, no sound device) is
// said through say: on stderr, unless a sink is installed (tests install one
// to read what was said).
#pragma once
#include <cstdarg>

// printf-style; the text goes out as formatted (messages end in "\n").
void say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void vsay(const char* format, va_list args);

// Receives each piece of text said, formatted; null restores stderr.
using SaySink = void (*)(const char* text);
void say_set_sink(SaySink sink);
