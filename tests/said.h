// said.h: reading what the program said (engine/say.h) during a test, in
// place of capturing the process's stderr.
//
//   said_start();
//   ... code that may say something ...
//   std::string text = said_text();  // everything said since, the sink removed
#pragma once
#include <string>

#include "engine/say.h"

inline std::string& said_buffer() {
    static std::string text;
    return text;
}

inline void said_start() {
    said_buffer().clear();
    say_set_sink([](const char* text) { said_buffer() += text; });
}

inline std::string said_text() {
    say_set_sink(nullptr);
    std::string text;
    text.swap(said_buffer());
    return text;
}
