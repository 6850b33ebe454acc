// label.cpp: placeholder until font baking lands; every call is a no-op.
#include "render/label.h"

Label* label_create(const char*, float) { return nullptr; }
void label_set_text(Label*, const char*) {}
void draw_label(Label*, Vec2) {}
void label_free(Label*) {}
