// font.cpp: checking and baking TrueType fonts with stb_truetype.
#include "render/font.h"

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/say.h"

namespace {

int library_faults;  // stb_truetype assertions that failed in this process

// A failed stb_truetype assertion: a font got past font_check and still broke
// one of the library's assumptions, which is a fault of the check. Counted in
// every build (font_library_faults), said once, and fatal without NDEBUG.
void library_assert_failed(const char* condition, int line) {
    if (library_faults++ == 0)
        say("font: stb_truetype.h:%d: assertion '%s' failed\n", line, condition);
#ifndef NDEBUG
    abort();
#endif
}

}  // namespace

// The rasteriser is compiled into this file with internal linkage, so the
// code that runs is the code the checks below were written against. Its
// assertions are evaluated in release builds too.
#define STBTT_assert(x) ((x) ? (void)0 : library_assert_failed(#x, __LINE__))
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

#include "engine/files.h"

static char last_failed_font[128];  // reported once, not once per label

bool font_refuse(const char* name, const char* format, ...) {
    if (strcmp(last_failed_font, name) == 0) return false;
    format_into(last_failed_font, sizeof last_failed_font, "%s", name);
    say("font: %s: ", name);
    va_list args;
    va_start(args, format);
    vsay(format, args);
    va_end(args);
    say("\n");
    return false;
}

namespace {

// --- font checking -----------------------------------------------------------
// Every read stb_truetype makes while baking is mirrored here with a bounds
// check, in the same order and with the same choices (first table record of
// a tag, last usable character map record, its lookup arithmetic).

// Big-endian reads inside [begin, end) of the file; a read outside sets `bad`
// and gives 0.
struct Reader {
    const uint8_t* data;
    size_t begin, end;
    bool bad = false;

    bool has(size_t at, size_t n) const { return at >= begin && at <= end && n <= end - at; }
    uint8_t u8(size_t at) {
        if (!has(at, 1)) return bad = true, 0;
        return data[at];
    }
    uint16_t u16(size_t at) {
        if (!has(at, 2)) return bad = true, 0;
        return uint16_t(data[at] << 8 | data[at + 1]);
    }
    int16_t s16(size_t at) { return int16_t(u16(at)); }
    uint32_t u32(size_t at) {
        if (!has(at, 4)) return bad = true, 0;
        return uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 |
               uint32_t(data[at + 2]) << 8 | uint32_t(data[at + 3]);
    }
};

struct Table {
    uint32_t offset;  // from the start of the file; 0 when absent
    uint32_t length;
};

// Outline box in font units; it always holds the origin, because stb keeps
// (0, 0) as the control point of straight segments and transforms it too.
struct Box {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    void add(double x, double y) {
        x0 = fmin(x0, x), y0 = fmin(y0, y), x1 = fmax(x1, x), y1 = fmax(y1, y);
    }
    double extent() const { return fmax(x1 - x0, y1 - y0); }
};

// The box of the points an outline passes through or bends towards, in
// font units as stb places them (16-bit, components moved and scaled with
// its float arithmetic); empty for a glyph without an outline. The curves
// stay inside it, so the rasteriser's edges do too.
struct Points {
    int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
    bool empty() const { return x0 > x1; }
    void add(int x, int y) {
        x0 = x < x0 ? x : x0, y0 = y < y0 ? y : y0, x1 = x > x1 ? x : x1, y1 = y > y1 ? y : y1;
    }
};

struct FontScan {
    const uint8_t* data;
    size_t size;
    const char* name;
    uint32_t fontstart;
    Table cmap, head, hhea, hmtx, loca, glyf, maxp;
    uint32_t index_map;  // chosen character map subtable, file offset
    uint16_t glyph_total;
    bool long_loca;
    int ascent, line_height;
    uint16_t glyphs[FONT_GLYPH_COUNT];  // glyph of each character
    double extents[FONT_GLYPH_COUNT];   // outline and box extent of each, font units
    int components;                     // visited for the current character
};

bool is_font_tag(const uint8_t* p) {
    static const char* const tags[] = {"1\0\0\0", "typ1", "OTTO", "\0\1\0\0", "true"};
    for (const char* tag : tags)
        if (memcmp(p, tag, 4) == 0) return true;
    return false;
}

char printable(int c) { return c >= 32 && c < 127 ? char(c) : '?'; }

// The glyph's offsets in glyf (already checked to rise and fit).
void glyph_range(FontScan* f, uint16_t glyph, uint32_t* from, uint32_t* to) {
    Reader r{f->data, 0, f->size};
    if (f->long_loca) {
        *from = r.u32(f->loca.offset + glyph * 4u);
        *to = r.u32(f->loca.offset + glyph * 4u + 4);
    } else {
        *from = r.u16(f->loca.offset + glyph * 2u) * 2u;
        *to = r.u16(f->loca.offset + glyph * 2u + 2) * 2u;
    }
}

// stb's conversion of a placed component coordinate to 16 bits (toward zero);
// the caller has checked that it fits.
int16_t placed(float v) { return int16_t(fminf(fmaxf(v, -32768.0f), 32767.0f)); }

// Checks one glyph as stbtt__GetGlyphShapeTT will walk it; adds its outline
// points to *points, widens *box by its coordinates and *outline by the
// points its outline is drawn through.
bool scan_glyph(FontScan* f, uint16_t glyph, int depth, int* points, Box* box, Points* outline) {
    if (glyph >= f->glyph_total)
        return font_refuse(f->name, "a composite glyph uses glyph %u, but there are %u", glyph,
                           f->glyph_total);
    if (++f->components > FONT_COMPONENTS_MAX)
        return font_refuse(f->name, "a glyph has more than %d components", FONT_COMPONENTS_MAX);
    uint32_t from = 0, to = 0;
    glyph_range(f, glyph, &from, &to);
    if (from == to) return true;  // no outline
    const size_t g = size_t(f->glyf.offset) + from;
    Reader r{f->data, g, size_t(f->glyf.offset) + to};
    const int contours = r.s16(g);
    const int bx0 = r.s16(g + 2), by0 = r.s16(g + 4), bx1 = r.s16(g + 6), by1 = r.s16(g + 8);
    if (r.bad) return font_refuse(f->name, "glyph %u is shorter than its header", glyph);
    if (bx0 > bx1 || by0 > by1) return font_refuse(f->name, "glyph %u has an inverted box", glyph);

    if (contours > 0) {
        if (!r.has(g + 10, 2 * size_t(contours) + 2))
            return font_refuse(f->name, "glyph %u has more contours than data", glyph);
        int n = 0;
        for (int c = 0; c < contours; c++) {
            const int end = r.u16(g + 10 + 2 * size_t(c));
            if (c > 0 && end < n)
                return font_refuse(f->name, "glyph %u has contour ends that do not rise", glyph);
            n = end + 1;
        }
        const size_t instructions = r.u16(g + 10 + 2 * size_t(contours));
        if (n > FONT_GLYPH_POINTS_MAX || (*points += n + 2 * contours) > FONT_GLYPH_POINTS_MAX)
            return font_refuse(f->name, "glyph %u has more than %d points", glyph,
                               FONT_GLYPH_POINTS_MAX);
        size_t p = g + 12 + 2 * size_t(contours) + instructions;
        // Simple glyphs are the leaves of the component walk, so one set of
        // buffers serves every level (and keeps the frames small).
        static uint8_t flags[FONT_GLYPH_POINTS_MAX];
        static int16_t xs[FONT_GLYPH_POINTS_MAX];
        uint8_t flag = 0, repeat = 0;
        for (int i = 0; i < n; i++) {
            if (repeat == 0) {
                flag = r.u8(p++);
                if (flag & 8) repeat = r.u8(p++);
            } else {
                repeat--;
            }
            flags[i] = flag;
        }
        // A contour that starts on the last point, off the curve, makes the
        // rasteriser look at the point after it: one past its array.
        const int last_start = contours > 1 ? r.u16(g + 10 + 2 * size_t(contours - 2)) + 1 : 0;
        if (last_start == n - 1 && !(flags[n - 1] & 1))
            return font_refuse(f->name, "glyph %u ends with a one-point off-curve contour", glyph);
        // Coordinates: x for every point, then y; stored as 16-bit values.
        int32_t v = 0;
        for (int i = 0; i < n; i++) {
            if (flags[i] & 2) {
                const int d = r.u8(p++);
                v += (flags[i] & 16) ? d : -d;
            } else if (!(flags[i] & 16)) {
                v += r.s16(p);
                p += 2;
            }
            xs[i] = int16_t(v);
        }
        v = 0;
        for (int i = 0; i < n; i++) {
            if (flags[i] & 4) {
                const int d = r.u8(p++);
                v += (flags[i] & 32) ? d : -d;
            } else if (!(flags[i] & 32)) {
                v += r.s16(p);
                p += 2;
            }
            box->add(xs[i], int16_t(v));
            outline->add(xs[i], int16_t(v));
        }
        if (r.bad) return font_refuse(f->name, "glyph %u has outline data past its end", glyph);
    } else if (contours < 0) {
        if (depth >= FONT_COMPONENT_DEPTH_MAX)
            return font_refuse(f->name, "glyph %u nests components more than %d deep", glyph,
                               FONT_COMPONENT_DEPTH_MAX);
        size_t p = g + 10;
        for (bool more = true; more;) {
            const uint16_t flags = r.u16(p);
            const uint16_t component = r.u16(p + 2);
            p += 4;
            // Point-matched placement is not handled by the rasteriser (it asserts).
            if (!r.bad && !(flags & 2))
                return font_refuse(f->name, "glyph %u places a component by matching points",
                                   glyph);
            float m[6] = {1, 0, 0, 1, 0, 0};
            if (flags & 1) {
                m[4] = r.s16(p), m[5] = r.s16(p + 2), p += 4;
            } else {
                m[4] = int8_t(r.u8(p)), m[5] = int8_t(r.u8(p + 1)), p += 2;
            }
            if (flags & (1 << 3)) {
                m[0] = m[3] = r.s16(p) / 16384.0f, p += 2;
            } else if (flags & (1 << 6)) {
                m[0] = r.s16(p) / 16384.0f, m[3] = r.s16(p + 2) / 16384.0f, p += 4;
            } else if (flags & (1 << 7)) {
                m[0] = r.s16(p) / 16384.0f, m[1] = r.s16(p + 2) / 16384.0f;
                m[2] = r.s16(p + 4) / 16384.0f, m[3] = r.s16(p + 6) / 16384.0f, p += 8;
            }
            if (r.bad)
                return font_refuse(f->name, "glyph %u has component data past its end", glyph);
            Box sub;
            Points sub_outline;
            if (!scan_glyph(f, component, depth + 1, points, &sub, &sub_outline)) return false;
            // stb places each point at (sx * (a x + c y + e), sy * (b x + d y + f))
            // and stores it in 16 bits: every corner of the part must fit.
            const double sx = sqrtf(m[0] * m[0] + m[1] * m[1]);
            const double sy = sqrtf(m[2] * m[2] + m[3] * m[3]);
            const double cx[2] = {sub.x0, sub.x1}, cy[2] = {sub.y0, sub.y1};
            for (double x : cx) {
                for (double y : cy) {
                    const double px = sx * (double(m[0]) * x + double(m[2]) * y + m[4]);
                    const double py = sy * (double(m[1]) * x + double(m[3]) * y + m[5]);
                    if (fabs(px) > 32767 || fabs(py) > 32767)
                        return font_refuse(f->name, "glyph %u places a component outside 16 bits",
                                           glyph);
                    box->add(px, py);
                }
            }
            // The part's points, placed as stb places each of them. Every
            // step of that float arithmetic is monotonic in x and in y, so
            // the corners of the part's box bound all its placed points.
            if (!sub_outline.empty()) {
                const float mx = sqrtf(m[0] * m[0] + m[1] * m[1]);
                const float my = sqrtf(m[2] * m[2] + m[3] * m[3]);
                const int ox[2] = {sub_outline.x0, sub_outline.x1};
                const int oy[2] = {sub_outline.y0, sub_outline.y1};
                for (int x : ox) {
                    for (int y : oy) {
                        const float fx = float(x), fy = float(y);
                        outline->add(placed(mx * (m[0] * fx + m[2] * fy + m[4])),
                                     placed(my * (m[1] * fx + m[3] * fy + m[5])));
                    }
                }
            }
            more = flags & (1 << 5);
        }
    }
    // stb sizes and places a glyph's bitmap by the box in its header, and its
    // rasteriser counts on every edge lying inside: an edge wholly above a
    // bitmap whose first row is the baseline fails one of its assertions, and
    // anything else outside is cut off.
    if (!outline->empty() &&
        (outline->x0 < bx0 || outline->y0 < by0 || outline->x1 > bx1 || outline->y1 > by1))
        return font_refuse(f->name,
                           "glyph %u has an outline (x %d to %d, y %d to %d) outside its box "
                           "(x %d to %d, y %d to %d)",
                           glyph, outline->x0, outline->x1, outline->y0, outline->y1, bx0, bx1, by0,
                           by1);
    box->add(bx0, by0);
    box->add(bx1, by1);
    return true;
}

// The glyph stbtt_FindGlyphIndex gives for `c` (same arithmetic), reading
// only inside the cmap table. False with a message when a read falls outside.
bool lookup_glyph(FontScan* f, int c, uint32_t* glyph) {
    Reader r{f->data, f->cmap.offset, size_t(f->cmap.offset) + f->cmap.length};
    const uint32_t im = f->index_map;
    const uint16_t format = r.u16(im);
    uint32_t g = 0;
    if (format == 0) {
        const int32_t bytes = r.u16(im + 2);
        if (c < bytes - 6) g = r.u8(im + 6 + c);
    } else if (format == 6) {
        const uint32_t first = r.u16(im + 6), count = r.u16(im + 8);
        if (uint32_t(c) >= first && uint32_t(c) < first + count)
            g = r.u16(im + 10 + (c - first) * 2);
    } else if (format == 4) {
        const uint16_t segcount = r.u16(im + 6) >> 1;
        uint16_t search_range = r.u16(im + 8) >> 1;
        uint16_t entry_selector = r.u16(im + 10);
        const uint16_t range_shift = r.u16(im + 12) >> 1;
        const uint32_t end_count = im + 14;
        uint32_t search = end_count;
        if (c >= r.u16(search + range_shift * 2)) search += range_shift * 2;
        search -= 2;
        while (entry_selector && !r.bad) {
            search_range >>= 1;
            const uint16_t end = r.u16(search + search_range * 2);
            if (c > end) search += search_range * 2;
            --entry_selector;
        }
        search += 2;
        const uint16_t item = uint16_t((search - end_count) >> 1);
        const uint16_t start = r.u16(im + 14 + segcount * 2 + 2 + 2 * item);
        const uint16_t last = r.u16(end_count + 2 * item);
        if (c >= start && c <= last) {
            const uint16_t offset = r.u16(im + 14 + segcount * 6 + 2 + 2 * item);
            if (offset == 0)
                g = uint16_t(c + r.s16(im + 14 + segcount * 4 + 2 + 2 * item));
            else
                g = r.u16(offset + (c - start) * 2 + im + 14 + segcount * 6 + 2 + 2 * item);
        }
    } else {  // 12 or 13, checked by the caller
        const uint32_t groups = r.u32(im + 12);
        int64_t low = 0, high = groups;
        while (low < high && !r.bad) {
            const int64_t mid = low + ((high - low) >> 1);
            const size_t at = im + 16 + size_t(mid) * 12;
            const uint32_t first = r.u32(at), last = r.u32(at + 4);
            if (uint32_t(c) < first) {
                high = mid;
            } else if (uint32_t(c) > last) {
                low = mid + 1;
            } else {
                const uint32_t start_glyph = r.u32(at + 8);
                g = format == 12 ? start_glyph + (uint32_t(c) - first) : start_glyph;
                break;
            }
        }
    }
    if (r.bad)
        return font_refuse(f->name, "the character map lookup of '%c' reads outside the cmap table",
                           printable(c));
    *glyph = g;
    return true;
}

bool scan_font(const uint8_t* data, size_t size, const char* name, FontScan* f) {
    *f = FontScan{};
    f->data = data, f->size = size, f->name = name;
    if (!data || size < 12) return font_refuse(name, "is too short to be a TrueType font");
    Reader r{data, 0, size};
    if (!is_font_tag(data)) {
        if (memcmp(data, "ttcf", 4) != 0) return font_refuse(name, "is not a TrueType font");
        const uint32_t version = r.u32(4);
        const int32_t fonts = int32_t(r.u32(8));
        f->fontstart = r.u32(12);
        if (r.bad || (version != 0x00010000 && version != 0x00020000) || fonts < 1 ||
            !r.has(f->fontstart, 12) || !is_font_tag(data + f->fontstart))
            return font_refuse(name, "has a damaged font collection header");
    }
    const uint32_t tables = r.u16(f->fontstart + 4);
    const size_t directory = size_t(f->fontstart) + 12;
    if (!r.has(directory, size_t(tables) * 16))
        return font_refuse(name,
                           "has a table directory of %u tables that runs past the end (%zu bytes)",
                           tables, size);
    struct Wanted {
        const char* tag;
        Table* table;
        uint32_t min_length;
    } wanted[] = {{"cmap", &f->cmap, 4}, {"head", &f->head, 54}, {"hhea", &f->hhea, 36},
                  {"hmtx", &f->hmtx, 4}, {"loca", &f->loca, 4},  {"glyf", &f->glyf, 1},
                  {"maxp", &f->maxp, 6}};
    bool found[7] = {};
    for (uint32_t i = 0; i < tables; i++) {
        const size_t at = directory + 16 * size_t(i);
        const uint32_t offset = r.u32(at + 8), length = r.u32(at + 12);
        if (!r.has(offset, length))
            return font_refuse(
                name, "table '%c%c%c%c' (offset %u, %u bytes) lies past the end (%zu bytes)",
                printable(data[at]), printable(data[at + 1]), printable(data[at + 2]),
                printable(data[at + 3]), offset, length, size);
        for (int w = 0; w < 7; w++) {
            if (found[w] || memcmp(data + at, wanted[w].tag, 4) != 0) continue;
            found[w] = true;  // the first record of a tag is the one stb uses
            *wanted[w].table = Table{offset, length};
        }
    }
    for (const Wanted& w : wanted) {
        if (w.table->offset == 0) return font_refuse(name, "has no '%s' table", w.tag);
        if (w.table->length < w.min_length)
            return font_refuse(name, "has a '%s' table of %u bytes, too short", w.tag,
                               w.table->length);
    }

    const uint16_t loca_format = r.u16(f->head.offset + 50);
    if (loca_format > 1) return font_refuse(name, "has an unknown loca format %u", loca_format);
    f->long_loca = loca_format == 1;
    f->glyph_total = r.u16(f->maxp.offset + 4);
    if (f->glyph_total == 0) return font_refuse(name, "has no glyphs");
    const uint32_t entry = f->long_loca ? 4 : 2;
    if (f->loca.length / entry < uint32_t(f->glyph_total) + 1)
        return font_refuse(name, "has a loca table too short for %u glyphs", f->glyph_total);
    uint32_t previous = 0;
    for (uint32_t g = 0; g <= f->glyph_total; g++) {
        const uint32_t at = f->loca.offset + g * entry;
        const uint32_t offset = f->long_loca ? r.u32(at) : r.u16(at) * 2u;
        if (offset < previous)
            return font_refuse(name, "has loca offsets that go backwards at glyph %u", g);
        if (offset > f->glyf.length)
            return font_refuse(name, "has a loca offset for glyph %u past the glyf table", g);
        previous = offset;
    }

    const uint32_t long_metrics = r.u16(f->hhea.offset + 34);
    const uint32_t short_metrics =
        f->glyph_total > long_metrics ? f->glyph_total - long_metrics : 0;
    if (long_metrics == 0) return font_refuse(name, "has no horizontal metrics");
    if (f->hmtx.length < long_metrics * 4 + short_metrics * 2)
        return font_refuse(name, "has a hmtx table too short for %u glyphs", f->glyph_total);
    f->ascent = r.s16(f->hhea.offset + 4);
    f->line_height = f->ascent - r.s16(f->hhea.offset + 6);
    if (f->line_height <= 0)
        return font_refuse(name, "has a line height of %d (ascent below descent)", f->line_height);

    // The character map stb picks: the last Unicode record.
    Reader cm{data, f->cmap.offset, size_t(f->cmap.offset) + f->cmap.length};
    const uint32_t maps = cm.u16(f->cmap.offset + 2);
    if (!cm.has(f->cmap.offset + 4, size_t(maps) * 8))
        return font_refuse(name, "has a cmap table with more records than bytes");
    for (uint32_t i = 0; i < maps; i++) {
        const uint32_t record = f->cmap.offset + 4 + 8 * i;
        const uint16_t platform = cm.u16(record), encoding = cm.u16(record + 2);
        if (platform == STBTT_PLATFORM_ID_UNICODE ||
            (platform == STBTT_PLATFORM_ID_MICROSOFT &&
             (encoding == STBTT_MS_EID_UNICODE_BMP || encoding == STBTT_MS_EID_UNICODE_FULL)))
            f->index_map = f->cmap.offset + cm.u32(record + 4);
    }
    if (f->index_map == 0) return font_refuse(name, "has no Unicode character map");
    const uint16_t format = cm.u16(f->index_map);
    if (cm.bad) return font_refuse(name, "has a character map that lies outside the cmap table");
    if (format != 0 && format != 4 && format != 6 && format != 12 && format != 13)
        return font_refuse(name, "has a character map of format %u, which is not supported",
                           format);

    for (int i = 0; i < FONT_GLYPH_COUNT; i++) {
        const int c = 32 + i;
        uint32_t glyph = 0;
        if (!lookup_glyph(f, c, &glyph)) return false;
        if (glyph >= f->glyph_total)
            return font_refuse(name, "maps '%c' to glyph %u, but there are %u", printable(c), glyph,
                               f->glyph_total);
        f->glyphs[i] = uint16_t(glyph);
        f->components = 0;
        int points = 0;
        Box box;
        Points outline;
        if (!scan_glyph(f, uint16_t(glyph), 0, &points, &box, &outline)) return false;
        f->extents[i] = box.extent();
    }
    return true;
}

}  // namespace

bool font_check(const uint8_t* data, size_t size, const char* name) {
    FontScan scan;
    return scan_font(data, size, name, &scan);
}

bool font_bake_bitmap(const uint8_t* data, size_t size, const char* name, int raster, int max_side,
                      FontBitmap* out) {
    *out = FontBitmap{};
    FontScan f;
    if (!scan_font(data, size, name, &f)) return false;
    if (raster < 0 || raster > FONT_RASTER_MAX)
        return font_refuse(name, "cannot be baked at %d pixels (0 to %d)", raster, FONT_RASTER_MAX);
    stbtt_fontinfo info;
    if (!stbtt_InitFont(&info, data, int(f.fontstart)))
        return font_refuse(name, "is not a TrueType font");

    // The glyph boxes decide the smallest atlas worth trying: every glyph
    // must fit one row with its one-pixel margins (stb asserts otherwise),
    // and all of them the whole area.
    const float scale = stbtt_ScaleForPixelHeight(&info, float(raster));
    int widest = 0, tallest = 0;
    uint64_t area = 0;
    for (int i = 0; i < FONT_GLYPH_COUNT; i++) {
        if (f.extents[i] * scale > FONT_OUTLINE_MAX)
            return font_refuse(name, "has a glyph for '%c' wider than %d pixels at %d pixels",
                               printable(32 + i), FONT_OUTLINE_MAX, raster);
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetGlyphBitmapBox(&info, f.glyphs[i], scale, scale, &x0, &y0, &x1, &y1);
        widest = x1 - x0 > widest ? x1 - x0 : widest;
        tallest = y1 - y0 > tallest ? y1 - y0 : tallest;
        area += uint64_t(x1 - x0 + 1) * uint64_t(y1 - y0 + 1);
    }
    int side = 256;
    while (side <= max_side &&
           (side <= widest + 2 || side <= tallest + 2 || uint64_t(side) * uint64_t(side) < area))
        side *= 2;

    stbtt_bakedchar baked[FONT_GLYPH_COUNT];
    unsigned char* bitmap = nullptr;
    for (; side <= max_side; side *= 2) {
        bitmap = static_cast<unsigned char*>(malloc(size_t(side) * size_t(side)));
        if (!bitmap)
            return font_refuse(name, "needs a %d x %d atlas and there is no memory", side, side);
        if (stbtt_BakeFontBitmap(data, int(f.fontstart), float(raster), bitmap, side, side, 32,
                                 FONT_GLYPH_COUNT, baked) > 0)
            break;
        free(bitmap);
        bitmap = nullptr;
    }
    if (!bitmap)
        return font_refuse(name, "at %d pixels does not fit the largest atlas, %d x %d", raster,
                           max_side, max_side);

    out->pixels = bitmap;
    out->side = side;
    out->ascent = f.ascent;
    out->line_height = f.line_height;
    const float inv = 1.0f / float(side);
    for (int i = 0; i < FONT_GLYPH_COUNT; i++) {
        const stbtt_bakedchar& b = baked[i];
        Glyph& g = out->glyphs[i];
        float w = float(b.x1 - b.x0), h = float(b.y1 - b.y0);
        g.code = uint8_t(32 + i);
        const float corners[4][2] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
        const float uvs[4][2] = {{b.x0 * inv, b.y0 * inv},
                                 {b.x1 * inv, b.y0 * inv},
                                 {b.x0 * inv, b.y1 * inv},
                                 {b.x1 * inv, b.y1 * inv}};
        memcpy(g.corners, corners, sizeof corners);
        memcpy(g.uvs, uvs, sizeof uvs);
        g.xoff = b.xoff;
        g.yoff = b.yoff;
        g.xadvance = b.xadvance;
    }
    // A file that was refused before and bakes now is reported again if it breaks.
    if (strcmp(last_failed_font, name) == 0) last_failed_font[0] = '\0';
    return true;
}

void font_bitmap_free(FontBitmap* bitmap) {
    if (!bitmap) return;
    free(bitmap->pixels);
    *bitmap = FontBitmap{};
}

int font_library_faults() { return library_faults; }
