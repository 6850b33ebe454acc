// fuzz_window_inputs.h: readers that need a GL context (they create textures
// and labels as they go). The caller has started the engine's window.
#pragma once
#include <cstddef>
#include <cstdint>

// A layout script: written as ui/fuzz_input.lua beside the program, loaded,
// drawn once and freed.
void fuzz_layout(const uint8_t* data, size_t size);
