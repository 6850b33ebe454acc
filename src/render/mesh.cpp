// mesh.cpp: meshes: parsed OBJ models (render/obj.h) uploaded, and the
// dynamic meshes.
#include "render/mesh.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/files.h"
#include "engine/pool.h"
#include "engine/say.h"
#include "render/batch.h"
#include "render/gl.h"
#include "render/transform.h"

// Lazily created by the first mesh_load; mesh_count reads its count and mesh_free returns slots to
// it.
static Pool mesh_pool;

Mesh* mesh_load(const char* name) {
    if (mesh_pool.capacity == 0 && !pool_create(&mesh_pool, sizeof(Mesh), MESH_CAPACITY))
        return nullptr;
    Mesh* mesh = pool_new<Mesh>(&mesh_pool);
    if (!mesh) {
        say("model: all %d mesh slots in use, %s not loaded\n", MESH_CAPACITY, name);
        return nullptr;
    }
    char relative[128];
    format_into(relative, sizeof relative, "models/%s", name);
    asset_path(relative);
    uint32_t size = 0;
    char* text = file_read_whole(&size);
    // An unreadable file still hands back the slot, with no GL objects made, so the caller keeps a
    // mesh it can free.
    if (!text) {
        say("model: cannot read %s: %s\n", relative, file_read_problem());
        return mesh;
    }
    ObjData data = obj_parse_bytes(text, size, relative);
    // The raw text is freed as soon as it is parsed; the vertices live in `data` until obj_free
    // after the upload.
    free(text);

    glGenVertexArrays(1, &mesh->vao);
    glBindVertexArray(mesh->vao);
    glGenBuffers(1, &mesh->vbo);
    glBindBuffer(GL_ARRAY_BUFFER, mesh->vbo);
    // Each vertex takes 32 bytes: three position floats, three normal floats and two uv floats, at
    // offsets 0, 12 and 24 below. For example, 36 vertices upload 1152 bytes.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.vertex_count) * 32, data.vertices,
                 GL_STATIC_DRAW);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 32, (void*)0);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 32, (void*)12);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 32, (void*)24);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    // Unbinding keeps later attribute calls elsewhere from changing this mesh's vertex array.
    glBindVertexArray(0);
    mesh->vertex_count = data.vertex_count;
    mesh->radius = data.radius;
    obj_free(&data);
    return mesh;
}

void mesh_free(Mesh* mesh) {
    if (!mesh) return;
    render_flush();  // copies still pending would draw a deleted array
    // A zero id means the buffer or array was never made, as with an unreadable file, so nothing
    // is deleted.
    if (mesh->vbo) glDeleteBuffers(1, &mesh->vbo);
    if (mesh->vao) glDeleteVertexArrays(1, &mesh->vao);
    pool_release(&mesh_pool, mesh);
}

void draw_mesh(const Mesh* mesh) {
    if (!mesh) return;
    batch_mesh(mesh->vao, mesh->vertex_count, mesh->radius);
}

int mesh_count() { return mesh_pool.count; }

void dynamic_mesh_create(DynamicMesh* mesh, const float* positions, uint32_t vertex_count) {
    mesh->vertex_count = vertex_count;
    glGenVertexArrays(1, &mesh->vao);
    glBindVertexArray(mesh->vao);
    glGenBuffers(1, &mesh->vbo);
    glBindBuffer(GL_ARRAY_BUFFER, mesh->vbo);
    // 12 bytes a vertex: three position floats, attribute 0 only.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertex_count) * 12, positions, GL_DYNAMIC_DRAW);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, (void*)0);
    glEnableVertexAttribArray(0);
    glBindVertexArray(0);
}

void dynamic_mesh_update(DynamicMesh* mesh, const float* positions) {
    glBindBuffer(GL_ARRAY_BUFFER, mesh->vbo);
    // Re-specifies the whole buffer at the size fixed in dynamic_mesh_create, so `positions` must
    // hold 3 × vertex_count floats.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(12 * mesh->vertex_count), positions, GL_DYNAMIC_DRAW);
}

void dynamic_mesh_free(DynamicMesh* mesh) {
    glDeleteBuffers(1, &mesh->vbo);
    glDeleteVertexArrays(1, &mesh->vao);
    *mesh = DynamicMesh{};
}
