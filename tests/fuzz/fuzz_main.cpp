// fuzz_main.cpp: a libFuzzer entry point; FUZZ_READER names the reader.
#include "fuzz_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FUZZ_READER(data, size);
    return 0;
}
