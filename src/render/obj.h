// obj.h: 3D models from Wavefront OBJ files (a strict subset) as unindexed
// triangles in the 3D vertex layout: position, normal, uv; 32 bytes each.
//
// Accepted lines: "v x y z", "vn x y z", "vt u v" and "f a/b/c a/b/c a/b/c"
// (1-based position/uv/normal indices; corners past the third are dropped).
// Every other line is ignored. No GL here: render/mesh.h uploads what is parsed.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int MESH_FLOATS_PER_VERTEX = 8;
constexpr uint32_t OBJ_FACE_MAX = 1u << 20;  // faces of one model (96 MiB of vertices)
constexpr float OBJ_COORD_MAX = 1e6f;        // largest magnitude of a v, vn or vt number

// Parsed, not yet uploaded.
struct ObjData {
    float* vertices;        // vertex_count * 8 floats, malloc'd; null when empty
    uint32_t vertex_count;  // 3 per face
    float radius;           // farthest vertex from the origin: the bounding sphere
};

// Parses OBJ text: exactly `size` bytes, no NUL needed; any bytes are safe
// (a NUL byte ends the readable part of its line, lines are cut at 127
// characters). The whole result is empty, after one message on stderr naming
// `name` (and the line, for a face), when: there is no face line; there are
// more than OBJ_FACE_MAX; a face is not three a/b/c corners; a face index is
// zero, negative, past the file's entries or past 32 bits (never wrapped);
// a number of a "v", "vn" or "vt" line is not finite or beyond
// OBJ_COORD_MAX, or runs straight into other characters ("1e38-0.03"). As
// with "%f", numbers missing from such a line are 0 and whatever follows the
// last one after a blank is ignored.
ObjData obj_parse_bytes(const char* data, size_t size, const char* name);
// The same for NUL-terminated text (the bytes before the first NUL).
ObjData obj_parse(const char* text, const char* name);
void obj_free(ObjData* data);
