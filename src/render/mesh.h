// mesh.h: 3D models from Wavefront OBJ files (a strict subset) as unindexed
// triangles in the 3D vertex layout: position, normal, uv; 32 bytes each.
//
// Accepted lines: "v x y z", "vn x y z", "vt u v" and "f a/b/c a/b/c a/b/c"
// (1-based position/uv/normal indices; corners past the third are dropped).
// Every other line is ignored. Parsing is separate from the GL upload.
#pragma once
#include <cstdint>

constexpr int MESH_CAPACITY = 30;         // a full pool refuses: mesh_load gives null
constexpr int MESH_FLOATS_PER_VERTEX = 8;

// Parsed, not yet uploaded.
struct ObjData {
    float* vertices;        // vertex_count * 8 floats, malloc'd; null when empty
    uint32_t vertex_count;  // 3 per face
    float radius;           // farthest vertex from the origin: the bounding sphere
};

// Parses OBJ text. A face whose indices are zero, negative or beyond the
// file's entries, or that is not in a/b/c form, is reported on stderr with
// `name` and the line number, and the whole result is empty.
ObjData obj_parse(const char* text, const char* name);
void obj_free(ObjData* data);

struct Mesh {
    uint32_t vao;
    uint32_t vbo;
    uint32_t vertex_count;  // 3 per face; 0 draws nothing
    float radius;           // bounding sphere around the mesh origin
};

// Loads "models/<name>". A missing or rejected file is reported and gives an
// empty mesh (vertex_count 0). Null only when the pool is full.
Mesh* mesh_load(const char* name);
void mesh_free(Mesh* mesh);

// Places one copy of the mesh with the current model matrix, colour and flags
// (batched: copies of one mesh are drawn together, culled by the projection).
void draw_mesh(const Mesh* mesh);

int mesh_count();
