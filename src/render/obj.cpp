// obj.cpp: the OBJ subset parser.
#include "render/obj.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/say.h"

namespace {

constexpr int LINE_MAX_CHARS = 127;

// Reads OBJ text line by line: leading blanks skipped, CR dropped, lines cut
// at 127 characters, the last line needs no line feed.
struct LineReader {
    const char* p;
    const char* end;
    int number = 0;  // 1-based number of the line just read
    char line[LINE_MAX_CHARS + 1] = {};

    LineReader(const char* data, size_t size) : p(data), end(data + size) {}

    bool next() {
        if (p == end) return false;
        int len = 0;
        number += 1;
        for (; p != end && *p != '\n'; p++) {
            char c = *p;
            if (c == '\r') continue;
            if (len == 0 && (c == ' ' || c == '\t')) continue;
            if (len < LINE_MAX_CHARS) line[len++] = c;
        }
        if (p != end) p++;  // the line feed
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

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// One decimal integer as "%d" reads it (blanks, a sign, digits), without its
// overflow: anything past 32 bits becomes INDEX_TOO_LARGE.
constexpr int64_t INDEX_TOO_LARGE = int64_t(1) << 33;
bool read_int(const char** s, int64_t* value) {
    const char* p = *s;
    while (is_blank(*p)) p++;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (*p < '0' || *p > '9') return false;
    int64_t v = 0;
    for (; *p >= '0' && *p <= '9'; p++)
        if (v < INDEX_TOO_LARGE) v = v * 10 + (*p - '0');
    if (v > INDEX_TOO_LARGE) v = INDEX_TOO_LARGE;
    *value = negative ? -v : v;
    *s = p;
    return true;
}

// "f a/b/c a/b/c a/b/c": the first three corners, as the "f %d/%d/%d ..."
// format reads them; whatever follows the third corner is ignored.
// corners[c] holds where corner c starts and ends in the line.
bool read_face(const char* line, int64_t idx[9], const char* corners[3][2]) {
    const char* p = line + 1;
    for (int c = 0; c < 3; c++) {
        while (is_blank(*p)) p++;
        corners[c][0] = p;
        for (int k = 0; k < 3; k++) {
            if (k > 0 && *p++ != '/') return false;
            if (!read_int(&p, &idx[c * 3 + k])) return false;
        }
        corners[c][1] = p;
    }
    return true;
}

bool in_range(int64_t index, uint32_t count) { return index >= 1 && index <= int64_t(count); }

enum class Numbers { ok, junk, out_of_range };

// Up to `count` numbers after the line's keyword, as "%f" reads them: the
// numbers stop at the first thing that is not one, and those missing keep
// their value. A number must end at a blank or the end of the line
// ("1e38-0.03" is junk, not two numbers) and lie within OBJ_COORD_MAX.
Numbers read_numbers(const char* line, float* out, int count) {
    const char* p = line;
    while (*p && !is_blank(*p)) p++;  // the keyword
    for (int i = 0; i < count; i++) {
        while (is_blank(*p)) p++;
        char* end = nullptr;
        const float v = strtof(p, &end);
        if (end == p) return Numbers::ok;
        if (*end != '\0' && !is_blank(*end)) return Numbers::junk;
        if (!(fabsf(v) <= OBJ_COORD_MAX)) return Numbers::out_of_range;
        out[i] = v;
        p = end;
    }
    return Numbers::ok;
}

}  // namespace

ObjData obj_parse_bytes(const char* data, size_t size, const char* name) {
    ObjData out{};
    if (!data) size = 0;
    uint32_t positions = 0, normals = 0, uvs = 0, faces = 0;
    for (LineReader r(data, size); r.next();) {
        switch (classify(r.line)) {
        case LineKind::position:
            positions++;
            break;
        case LineKind::normal:
            normals++;
            break;
        case LineKind::uv:
            uvs++;
            break;
        case LineKind::face:
            faces++;
            break;
        case LineKind::other:
            break;
        }
    }
    if (faces == 0) {
        say("model: %s has no faces\n", name);
        return out;
    }
    if (faces > OBJ_FACE_MAX) {
        say("model: %s has %u faces, more than %u\n", name, faces, OBJ_FACE_MAX);
        return out;
    }

    float* pos = static_cast<float*>(calloc(size_t(positions) + 1, 12));
    float* nrm = static_cast<float*>(calloc(size_t(normals) + 1, 12));
    float* tex = static_cast<float*>(calloc(size_t(uvs) + 1, 8));
    float* verts = static_cast<float*>(malloc(size_t(faces) * 96));
    bool ok = pos && nrm && tex && verts;
    if (!ok) say("model: %s: no memory for %u faces\n", name, faces);

    // Attributes first, so a face may use entries defined after it.
    uint32_t np = 0, nn = 0, nt = 0;
    for (LineReader r(data, size); ok && r.next();) {
        Numbers read = Numbers::ok;
        switch (classify(r.line)) {
        case LineKind::position:
            read = read_numbers(r.line, &pos[np++ * 3], 3);
            break;
        case LineKind::normal:
            read = read_numbers(r.line, &nrm[nn++ * 3], 3);
            break;
        case LineKind::uv:
            read = read_numbers(r.line, &tex[nt++ * 2], 2);
            break;
        default:
            break;
        }
        if (read == Numbers::junk) {
            say("model: %s line %d: a number runs into other characters\n", name, r.number);
            ok = false;
        } else if (read == Numbers::out_of_range) {
            say("model: %s line %d: number out of range (beyond %g)\n", name, r.number,
                double(OBJ_COORD_MAX));
            ok = false;
        }
    }

    float* o = verts;
    for (LineReader r(data, size); ok && r.next();) {
        if (classify(r.line) != LineKind::face) continue;
        int64_t idx[9];
        const char* corners[3][2];
        if (!read_face(r.line, idx, corners)) {
            say("model: %s line %d: face is not three a/b/c corners\n", name, r.number);
            ok = false;
            break;
        }
        for (int c = 0; c < 3 && ok; c++) {
            const int64_t a = idx[c * 3], b = idx[c * 3 + 1], n = idx[c * 3 + 2];
            if (!in_range(a, positions) || !in_range(b, uvs) || !in_range(n, normals)) {
                say("model: %s line %d: face index out of range (%.*s)\n", name, r.number,
                    int(corners[c][1] - corners[c][0]), corners[c][0]);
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
    // In double, so no square can overflow whatever the coordinates.
    double radius = 0.0;
    for (uint32_t v = 0; v < out.vertex_count; v++) {
        const float* p = &verts[v * MESH_FLOATS_PER_VERTEX];
        radius =
            fmax(radius, sqrt(double(p[0]) * p[0] + double(p[1]) * p[1] + double(p[2]) * p[2]));
    }
    out.radius = float(radius);
    return out;
}

ObjData obj_parse(const char* text, const char* name) {
    return obj_parse_bytes(text, text ? strlen(text) : 0, name);
}

void obj_free(ObjData* data) {
    free(data->vertices);
    *data = ObjData{};
}
