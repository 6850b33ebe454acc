// mesh.cpp: the OBJ subset parser and mesh upload.
#include "render/mesh.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/files.h"
#include "engine/pool.h"
#include "render/batch.h"
#include "render/gl.h"
#include "render/transform.h"

static Pool mesh_pool;

namespace {

constexpr int LINE_MAX_CHARS = 127;

// Reads OBJ text line by line: leading blanks skipped, CR dropped, lines cut
// at 127 characters, the last line needs no line feed.
struct LineReader {
    const char* p;
    int number = 0;  // 1-based number of the line just read
    char line[LINE_MAX_CHARS + 1] = {};

    explicit LineReader(const char* text) : p(text) {}

    bool next() {
        if (*p == '\0') return false;
        int len = 0;
        number += 1;
        for (; *p && *p != '\n'; p++) {
            char c = *p;
            if (c == '\r') continue;
            if (len == 0 && (c == ' ' || c == '\t')) continue;
            if (len < LINE_MAX_CHARS) line[len++] = c;
        }
        if (*p == '\n') p++;
        line[len] = '\0';
        return true;
    }
};

enum class LineKind { other, position, normal, uv, face };

LineKind classify(const char* line) {
    if (strncmp(line, "v ", 2) == 0) return LineKind::position;
    if (strncmp(line, "vn ", 3) == 0) return LineKind::normal;
    if (strncmp(line, "vt ", 3) == 0) return LineKind::uv;
    if (strncmp(line, "f ", 2) == 0) return LineKind::face;
    return LineKind::other;
}

}  // namespace

ObjData obj_parse(const char* text, const char* name) {
    ObjData out{};
    uint32_t positions = 0, normals = 0, uvs = 0, faces = 0;
    for (LineReader r(text); r.next();) {
        switch (classify(r.line)) {
            case LineKind::position: positions++; break;
            case LineKind::normal: normals++; break;
            case LineKind::uv: uvs++; break;
            case LineKind::face: faces++; break;
            case LineKind::other: break;
        }
    }
    if (faces == 0) return out;

    float* pos = static_cast<float*>(calloc(positions + 1, 12));
    float* nrm = static_cast<float*>(calloc(normals + 1, 12));
    float* tex = static_cast<float*>(calloc(uvs + 1, 8));
    float* verts = static_cast<float*>(malloc(size_t(faces) * 96));
    bool ok = pos && nrm && tex && verts;

    // Attributes first, so a face may use entries defined after it.
    uint32_t np = 0, nn = 0, nt = 0;
    for (LineReader r(text); ok && r.next();) {
        switch (classify(r.line)) {
            case LineKind::position:
                sscanf(r.line, "v %f %f %f", &pos[np * 3], &pos[np * 3 + 1], &pos[np * 3 + 2]);
                np++;
                break;
            case LineKind::normal:
                sscanf(r.line, "vn %f %f %f", &nrm[nn * 3], &nrm[nn * 3 + 1], &nrm[nn * 3 + 2]);
                nn++;
                break;
            case LineKind::uv:
                sscanf(r.line, "vt %f %f", &tex[nt * 2], &tex[nt * 2 + 1]);
                nt++;
                break;
            default: break;
        }
    }

    float* o = verts;
    for (LineReader r(text); ok && r.next();) {
        if (classify(r.line) != LineKind::face) continue;
        int idx[9];
        int got = sscanf(r.line, "f %d/%d/%d %d/%d/%d %d/%d/%d", &idx[0], &idx[1], &idx[2],
                         &idx[3], &idx[4], &idx[5], &idx[6], &idx[7], &idx[8]);
        if (got != 9) {
            fprintf(stderr, "model: %s line %d: face is not three a/b/c corners\n", name, r.number);
            ok = false;
            break;
        }
        for (int c = 0; c < 3 && ok; c++) {
            int a = idx[c * 3], b = idx[c * 3 + 1], n = idx[c * 3 + 2];
            if (a < 1 || uint32_t(a) > positions || b < 1 || uint32_t(b) > uvs || n < 1 ||
                uint32_t(n) > normals) {
                fprintf(stderr, "model: %s line %d: face index out of range (%d/%d/%d)\n", name,
                        r.number, a, b, n);
                ok = false;
                break;
            }
            memcpy(o, &pos[(a - 1) * 3], 12);
            memcpy(o + 3, &nrm[(n - 1) * 3], 12);
            memcpy(o + 6, &tex[(b - 1) * 2], 8);
            o += MESH_FLOATS_PER_VERTEX;
        }
    }
    free(pos);
    free(nrm);
    free(tex);
    if (!ok) {
        free(verts);
        return out;
    }
    out.vertices = verts;
    out.vertex_count = faces * 3;
    for (uint32_t v = 0; v < out.vertex_count; v++) {
        const float* p = &verts[v * MESH_FLOATS_PER_VERTEX];
        out.radius = fmaxf(out.radius, sqrtf(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]));
    }
    return out;
}

void obj_free(ObjData* data) {
    free(data->vertices);
    *data = ObjData{};
}

Mesh* mesh_load(const char* name) {
    if (mesh_pool.capacity == 0 && !pool_create(&mesh_pool, sizeof(Mesh), MESH_CAPACITY))
        return nullptr;
    Mesh* mesh = pool_new<Mesh>(&mesh_pool);
    if (!mesh) {
        fprintf(stderr, "model: all %d mesh slots in use, %s not loaded\n", MESH_CAPACITY, name);
        return nullptr;
    }
    char relative[128];
    format_into(relative, sizeof relative, "models/%s", name);
    asset_path(relative);
    char* text = file_read_whole(nullptr);
    if (!text) {
        fprintf(stderr, "model: cannot read %s\n", relative);
        return mesh;
    }
    ObjData data = obj_parse(text, relative);
    free(text);

    glGenVertexArrays(1, &mesh->vao);
    glBindVertexArray(mesh->vao);
    glGenBuffers(1, &mesh->vbo);
    glBindBuffer(GL_ARRAY_BUFFER, mesh->vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.vertex_count) * 32, data.vertices,
                 GL_STATIC_DRAW);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 32, (void*)0);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 32, (void*)12);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 32, (void*)24);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glBindVertexArray(0);
    mesh->vertex_count = data.vertex_count;
    mesh->radius = data.radius;
    obj_free(&data);
    return mesh;
}

void mesh_free(Mesh* mesh) {
    if (!mesh) return;
    render_flush();  // copies still pending would draw a deleted array
    if (mesh->vbo) glDeleteBuffers(1, &mesh->vbo);
    if (mesh->vao) glDeleteVertexArrays(1, &mesh->vao);
    pool_release(&mesh_pool, mesh);
}

void draw_mesh(const Mesh* mesh) {
    if (!mesh) return;
    batch_mesh(mesh->vao, mesh->vertex_count, mesh->radius);
}

int mesh_count() { return mesh_pool.count; }
