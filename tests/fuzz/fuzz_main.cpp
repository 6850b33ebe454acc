// fuzz_main.cpp: a libFuzzer entry point; FUZZ_READER names the reader.
// Readers that need GL (FUZZ_WINDOW) get the engine's window once, at start.
#include "fuzz_inputs.h"

#ifdef FUZZ_WINDOW
#include <cstdio>
#include <cstdlib>

#include "fuzz_window_inputs.h"
#include "harness/harness.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!harness_start(nullptr)) {
        fprintf(stderr, "fuzz: cannot open a window (no display?)\n");
        exit(1);
    }
    return 0;
}
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FUZZ_READER(data, size);
    return 0;
}
