// fuzz_window_inputs.cpp: the layout reader driven on arbitrary bytes.
#include "fuzz_window_inputs.h"

#include <cstdio>
#include <cstdlib>

#include "layout/layout.h"
#include "render/batch.h"
#include "render/renderer.h"
#include "render/transform.h"

void fuzz_layout(const uint8_t* data, size_t size) {
    // The file is written under ui/ in the working directory, while layout_load is handed the name
    // without that folder.
    const char* path = "ui/fuzz_input.lua";
    FILE* f = fopen(path, "wb");
    if (!f) {
        fprintf(stderr, "fuzz: cannot write %s\n", path);
        abort();
    }
    if (size) fwrite(data, 1, size, f);
    fclose(f);

    // The count taken before loading is compared after the free, so a load that fails must also
    // leave the count unchanged.
    const int before = layout_count();
    Layout* layout = layout_load("fuzz_input.lua");
    if (layout) {
        // The renderer state, projection and model matrix are reset before drawing, so each input
        // starts from the same state; render_flush then issues the batch.
        renderer_clear_all();
        set_2d_projection();
        model_matrix = mat4_identity();
        layout_draw(layout);
        render_flush();
        layout_free(layout);
    }
    remove(path);
    if (layout_count() != before) {
        fprintf(stderr, "fuzz: a freed layout is still counted\n");
        abort();
    }
}
