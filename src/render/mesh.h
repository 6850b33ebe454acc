// mesh.h: 3D models uploaded from OBJ files (parsed by render/obj.h, without
// GL) as unindexed triangles in the 3D vertex layout, and meshes whose
// vertices change every frame.
#pragma once
#include <cstddef>
#include <cstdint>

#include "render/obj.h"

constexpr int MESH_CAPACITY = 30;  // a full pool refuses: mesh_load gives null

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

// A mesh of bare positions (three floats a vertex, no normal or uv) whose
// vertices change from frame to frame, such as the water's waves. Drawn
// with draw_triangles(mesh.vao, mesh.vertex_count).
struct DynamicMesh {
    uint32_t vao;
    uint32_t vbo;
    uint32_t vertex_count;
};

// Makes the mesh's vertex array and buffer holding `vertex_count` vertices.
void dynamic_mesh_create(DynamicMesh* mesh, const float* positions, uint32_t vertex_count);
// Uploads new positions for all its vertices; copies placed but not yet
// drawn (before the next flush) draw these.
void dynamic_mesh_update(DynamicMesh* mesh, const float* positions);
// Deletes the GL objects and zeroes the record.
void dynamic_mesh_free(DynamicMesh* mesh);

// Places one copy of the mesh with the current model matrix, colour and flags
// (batched: copies of one mesh are drawn together, culled by the projection).
void draw_mesh(const Mesh* mesh);

int mesh_count();
