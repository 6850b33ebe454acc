// config.cpp: the configuration registry and the "config.txt" parser.
#include "engine/config.h"

#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/files.h"
#include "engine/say.h"

ConfigRegistry config_registry;

static void copy_text(char* dst, const char* src) {
    size_t n = strnlen(src, CONFIG_TEXT_SIZE - 1);
    memcpy(dst, src, n);
    dst[n] = '\0';
}

void config_begin_section(const char* name) {
    copy_text(config_registry.current_section, name);
    config_registry.in_section = true;
}

void config_end_section() { config_registry.in_section = false; }

ConfigVar* config_register(const char* name, void* target, uint16_t capacity) {
    ConfigRegistry& r = config_registry;
    if (r.count >= CONFIG_MAX_VARS) {
        say("config: more than %d variables, \"%s\" not registered\n", CONFIG_MAX_VARS, name);
        return nullptr;
    }
    ConfigVar* v = &r.entries[r.count++];
    memset(v, 0, sizeof *v);
    if (r.in_section) copy_text(v->section, r.current_section);
    copy_text(v->name, name);
    v->target = target;
    v->capacity = capacity;
    return v;
}

ConfigVar* config_register_typed(const char* name, void* target, uint8_t flags, uint8_t flags2,
                                 uint16_t capacity) {
    ConfigVar* v = config_register(name, target, capacity);
    if (v) {
        v->type_flags = flags;
        v->type_flags2 = flags2;
    }
    return v;
}

ConfigVar* config_register_float_array(const char* name, float* target, uint16_t capacity,
                                       float* count_target) {
    ConfigVar* v = config_register_typed(name, target, 0, CONFIG2_FLOAT_ARRAY, capacity);
    if (v) v->count_target = count_target;
    return v;
}

ConfigVar* config_register_byte_array(const char* name, uint8_t* target, uint16_t capacity,
                                      uint8_t* count_target) {
    ConfigVar* v = config_register_typed(name, target, 0, CONFIG2_BYTE_ARRAY, capacity);
    if (v) v->count_target = count_target;
    return v;
}

void config_add_hook(ConfigHook fn) {
    ConfigRegistry& r = config_registry;
    if (r.hook_count >= CONFIG_MAX_HOOKS) {
        say("config: more than %d post-load hooks, hook not added\n", CONFIG_MAX_HOOKS);
        return;
    }
    r.post_load_hooks[r.hook_count++] = fn;
}

void config_remove_hook(ConfigHook fn) {
    ConfigRegistry& r = config_registry;
    for (int i = 0; i < r.hook_count; i++) {
        if (r.post_load_hooks[i] == fn) {
            r.post_load_hooks[i] = r.post_load_hooks[r.hook_count - 1];
            r.post_load_hooks[r.hook_count - 1] = nullptr;
            r.hook_count -= 1;
            return;
        }
    }
}

// --- problem reports ------------------------------------------------------

namespace {

// The parse in progress: where its messages point and what its blank lines
// closed. Only config_parse_bytes sets it up.
struct ParseState {
    const char* file;      // name used in messages
    int line;              // number of the line being read, from 1
    bool line_reported;    // this line has had its message: one per line
    int reports;           // problem lines printed
    int unreported;        // problems past CONFIG_MAX_REPORTS, only counted
    int stored;            // values stored
    bool section_closed;   // a blank line ended closed_section and no header came since
    bool section_unknown;  // the current header names a section without entries
    char closed_section[CONFIG_TEXT_SIZE];
};
ParseState parse;

// Control bytes of a damaged file would garble the terminal: show them as '?'.
void make_printable(char* s) {
    for (; *s; s++)
        if ((unsigned char)*s < 0x20 || *s == 0x7F) *s = '?';
}

// One line on stderr about the current line, at most once per line.
__attribute__((format(printf, 1, 2))) void report(const char* format, ...) {
    if (parse.line_reported) return;
    parse.line_reported = true;
    if (parse.reports >= CONFIG_MAX_REPORTS) {
        parse.unreported++;
        return;
    }
    parse.reports++;
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    make_printable(text);
    say("config: %s:%d: %s\n", parse.file, parse.line, text);
}

// --- value conversion ---------------------------------------------------

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool only_blanks(const char* s) {
    while (is_blank(*s)) s++;
    return *s == '\0';
}

// How a number was read from a piece of text. The conversions read as much
// of a number as the text starts with (after blanks), as atoi and atof do.
enum class Read : uint8_t {
    ok,    // a number and at most blanks after it
    junk,  // a number followed by other characters: the number is used
    none,  // no number at all: nothing is stored
};

// An integer, 64 bits wherever the program runs (a browser's long has
// 32); strtoll saturates instead of overflowing, and the caller reports
// what does not fit its target.
Read read_int(const char* s, int64_t* out) {
    char* end;
    int64_t v = strtoll(s, &end, 10);
    if (end == s) return Read::none;
    *out = v;
    return only_blanks(end) ? Read::ok : Read::junk;
}

Read read_float(const char* s, float* out) {
    char* end;
    double v = strtod(s, &end);
    if (end == s) return Read::none;
    // Narrowing a double past the float range is undefined; it reads as infinity.
    if (std::isfinite(v) && std::fabs(v) > double(FLT_MAX)) v = std::copysign(INFINITY, v);
    *out = (float)v;
    return only_blanks(end) ? Read::ok : Read::junk;
}

// Calls fn(index, piece) for each non-empty comma-separated piece of value
// and returns how many there were.
template <typename Fn>
int for_each_piece(const char* value, Fn fn) {
    int n = 0;
    const char* p = value;
    while (*p) {
        const char* end = strchr(p, ',');
        size_t len = end ? size_t(end - p) : strlen(p);
        if (len > 0) {
            char piece[CONFIG_TEXT_SIZE];
            memcpy(piece, p, len);
            piece[len] = '\0';
            fn(n, piece);
            n += 1;
        }
        if (!end) break;
        p = end + 1;
    }
    return n;
}

// A whole-number value for a target of `bits` bits: reads it, reports junk
// and values that do not fit (they keep their low bits, as atoi's result
// narrowed would). False when there is no number at all.
bool int_value(const ConfigVar& v, const char* value, int bits, int64_t* out) {
    int64_t n = 0;
    Read r = read_int(value, &n);
    if (r == Read::none) {
        report("%s: \"%s\" is not a number; the value is left as it was", v.name, value);
        return false;
    }
    const int64_t lo = bits == 32 ? int64_t(INT32_MIN) : -(int64_t(1) << (bits - 1));
    const int64_t hi = bits == 32 ? int64_t(UINT32_MAX) : (int64_t(1) << bits) - 1;
    if (r == Read::junk)
        report("%s: \"%s\" is not a number; read as %lld", v.name, value, (long long)n);
    else if (n < lo || n > hi)
        report("%s: %lld does not fit %d bits; only its low %d bits are kept", v.name, (long long)n,
               bits, bits);
    *out = n;
    return true;
}

// A list of numbers into `limit` elements: fixed tuples (expected = limit)
// and arrays (expected = 0). Reports the first bad element, missing elements
// of a tuple and elements past the end. Returns the elements stored.
template <typename Put>
int list_value(const ConfigVar& v, const char* value, int limit, int expected, bool bytes,
               Put put) {
    int bad = -1;
    char bad_piece[CONFIG_TEXT_SIZE] = "";
    bool bad_is_none = false, out_of_byte = false;
    int64_t bad_byte = 0;
    int n = for_each_piece(value, [&](int i, const char* piece) {
        if (i >= limit) return;
        Read r;
        float f = 0.0f;
        int64_t k = 0;
        if (bytes) {
            r = read_int(piece, &k);
            f = float(k);
        } else {
            r = read_float(piece, &f);
        }
        if (r != Read::ok && bad < 0) {
            bad = i;
            copy_text(bad_piece, piece);
            bad_is_none = r == Read::none;
        }
        if (bytes && r != Read::none && (k < 0 || k > 255) && !out_of_byte) {
            out_of_byte = true;
            bad_byte = k;
        }
        if (r != Read::none) put(i, f, k);
    });
    if (bad >= 0)
        report("%s: element %d \"%s\" is not a number; %s", v.name, bad + 1, bad_piece,
               bad_is_none ? "that element is left as it was" : "its leading number is used");
    else if (out_of_byte)
        report("%s: %lld is not within 0 to 255; only its low 8 bits are kept", v.name,
               (long long)bad_byte);
    else if (n > limit && expected > 0)
        report("%s: %d numbers given, %d expected; the extra ones are ignored", v.name, n, limit);
    else if (n > limit)
        report("%s: %d elements given, only %d fit; the rest are ignored", v.name, n, limit);
    else if (n < expected)
        report("%s: %d of %d numbers given; the others are left as they were", v.name, n, expected);
    return n < limit ? n : limit;
}

// Converts `value` by the entry's type and stores it through its target.
// Returns false when nothing could be stored.
bool store_value(const ConfigVar& v, const char* value) {
    uint8_t f = v.type_flags;
    int64_t n = 0;
    if (f & CONFIG_INT8) {
        if (!int_value(v, value, 8, &n)) return false;
        *(uint8_t*)v.target = (uint8_t)n;
    } else if (f & CONFIG_INT16) {
        if (!int_value(v, value, 16, &n)) return false;
        *(uint16_t*)v.target = (uint16_t)n;
    } else if (f & CONFIG_INT32) {
        if (!int_value(v, value, 32, &n)) return false;
        *(int32_t*)v.target = (int32_t)n;
    } else if (f & CONFIG_BOOL) {
        bool on = strcmp(value, "true") == 0;
        if (!on && strcmp(value, "false") != 0)
            report("%s: \"%s\" is neither true nor false; read as false%s", v.name, value,
                   strncmp(value, "true", 4) == 0 && is_blank(value[4])
                       ? " (a comment after a value leaves a blank in it)"
                       : "");
        *(uint8_t*)v.target = on ? 1 : 0;
    } else if (f & CONFIG_FLOAT) {
        float x = 0.0f;
        Read r = read_float(value, &x);
        if (r == Read::none) {
            report("%s: \"%s\" is not a number; the value is left as it was", v.name, value);
            return false;
        }
        if (r == Read::junk) report("%s: \"%s\" is not a number; read as %g", v.name, value, x);
        *(float*)v.target = x;
    } else if (f & CONFIG_STRING) {
        copy_text((char*)v.target, value);
    } else if (f & (CONFIG_VEC2 | CONFIG_VEC3)) {
        float* out = (float*)v.target;
        int size = (f & CONFIG_VEC2) ? 2 : 3;
        list_value(v, value, size, size, false, [&](int i, float x, int64_t) { out[i] = x; });
    } else if (v.type_flags2 & (CONFIG2_RGB | CONFIG2_RGBA)) {
        uint8_t* out = (uint8_t*)v.target;
        int size = (v.type_flags2 & CONFIG2_RGB) ? 3 : 4;
        list_value(v, value, size, size, true,
                   [&](int i, float, int64_t k) { out[i] = (uint8_t)k; });
    } else if (v.type_flags2 & (CONFIG2_BYTE_ARRAY | CONFIG2_FLOAT_ARRAY)) {
        // Without a capacity the loader cannot know how much the target holds.
        if (v.capacity == 0) {
            report("%s: an array registered without a capacity; the value is ignored", v.name);
            return false;
        }
        if (v.type_flags2 & CONFIG2_BYTE_ARRAY) {
            uint8_t* out = (uint8_t*)v.target;
            int count = list_value(v, value, v.capacity, 0, true,
                                   [&](int i, float, int64_t k) { out[i] = (uint8_t)k; });
            if (v.count_target) *(uint8_t*)v.count_target = (uint8_t)count;
        } else {
            float* out = (float*)v.target;
            int count = list_value(v, value, v.capacity, 0, false,
                                   [&](int i, float x, int64_t) { out[i] = x; });
            if (v.count_target) *(float*)v.count_target = (float)count;
        }
    } else {
        // No type bit: the line is accepted and nothing is stored.
        report("%s: registered without a type; the value is ignored", v.name);
        return false;
    }
    return true;
}

// --- lookup ---------------------------------------------------------------

// The first entry named `key`: within the current section while one is open,
// else in any section.
ConfigVar* find_var(const char* key) {
    ConfigRegistry& r = config_registry;
    for (int i = 0; i < r.count; i++) {
        ConfigVar* v = &r.entries[i];
        if (r.in_section && strcmp(v->section, r.current_section) != 0) continue;
        if (strcmp(v->name, key) == 0) return v;
    }
    return nullptr;
}

ConfigVar* find_in_section(const char* section, const char* key) {
    ConfigRegistry& r = config_registry;
    for (int i = 0; i < r.count; i++) {
        ConfigVar* v = &r.entries[i];
        if (strcmp(v->section, section) == 0 && strcmp(v->name, key) == 0) return v;
    }
    return nullptr;
}

bool section_has_entries(const char* section) {
    ConfigRegistry& r = config_registry;
    for (int i = 0; i < r.count; i++)
        if (strcmp(r.entries[i].section, section) == 0) return true;
    return false;
}

// --- line handling --------------------------------------------------------

void process_line(char* line, int len) {
    ConfigRegistry& r = config_registry;
    if (len == 0) {
        // A blank line ends the current section; remember which, so a key
        // that it sends to another section can be pointed out.
        if (r.in_section) {
            copy_text(parse.closed_section, r.current_section);
            parse.section_closed = true;
        }
        r.in_section = false;
        return;
    }
    while (len > 0 && is_blank(line[len - 1])) len--;
    line[len] = '\0';
    if (len == 0 || line[0] == '#') return;

    char* hash = strchr(line, '#');
    if (hash) {
        *hash = '\0';
        len = int(hash - line);
    }

    if (line[0] == '[') {
        // The name is everything after '[' minus its last character, whatever
        // that is; a lone '[' names nothing and is ignored.
        int name_len = len - 2;
        if (name_len < 0) {
            report("a lone '[' names no section; the line is ignored");
            return;
        }
        memcpy(r.current_section, line + 1, size_t(name_len));
        r.current_section[name_len] = '\0';
        r.in_section = true;
        parse.section_closed = false;
        parse.section_unknown = !section_has_entries(r.current_section);
        if (parse.section_unknown)
            report("no setting belongs to section [%s]; the keys under it are ignored",
                   r.current_section);
        return;
    }

    char key[CONFIG_TEXT_SIZE];
    char value[CONFIG_TEXT_SIZE];
    int key_len = 0, value_len = 0;
    int equals = 0;
    for (int i = 0; i < len; i++) {
        char c = line[i];
        if (value_len == 0 && is_blank(c)) continue;
        if (c == '=') {
            // Values containing '=' are not supported: each '=' restarts the value.
            equals++;
            value_len = 0;
            continue;
        }
        if (equals == 0)
            key[key_len++] = c;
        else
            value[value_len++] = c;
    }
    const bool seen_equals = equals > 0;
    if (!seen_equals) {
        report("\"%s\" is neither key=value, a [section] header nor a comment; ignored", line);
        return;
    }
    key[key_len] = '\0';
    value[value_len] = '\0';

    ConfigVar* v = find_var(key);
    if (!v) {
        // Keys under an unknown header were covered by the header's message.
        if (r.in_section && parse.section_unknown) return;
        if (r.in_section)
            report("unknown key \"%s\" in section [%s]", key, r.current_section);
        else
            report("unknown key \"%s\"", key);
        return;
    }
    // A second '=' is most likely a typing slip ("speed==5", "w=40=30"): the
    // value after the last one counts, and the line is pointed out.
    if (equals > 1)
        report("%s: more than one '='; the value after the last one, \"%s\", is used", v->name,
               value);
    if (!r.in_section && parse.section_closed) {
        ConfigVar* meant = find_in_section(parse.closed_section, key);
        if (meant && meant != v)
            report(
                "\"%s\" comes after a blank line, which ended section [%s]; it sets \"%s\" of "
                "section [%s] instead",
                key, parse.closed_section, v->name, v->section);
    }
    if (store_value(*v, value)) parse.stored++;
}

// Where the first NUL byte of the text is, as a line number.
int line_of(const char* data, const char* at) {
    int line = 1;
    for (const char* p = data; p < at; p++) line += *p == '\n';
    return line;
}

}  // namespace

int config_parse_bytes(const char* data, size_t size, const char* file_name) {
    parse = ParseState{};
    parse.file = file_name ? file_name : "(config text)";
    parse.line = 1;
    if (!data) size = 0;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data);

    // Text saved as UTF-16 (or damaged) is no config text at all: applying the
    // odd bytes that happen to read as settings would only do harm.
    const bool utf16_mark = size >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) ||
                                          (bytes[0] == 0xFE && bytes[1] == 0xFF));
    if (utf16_mark) {
        say("config: %s:1: saved as UTF-16 text; save it as plain ASCII or UTF-8. The file is "
            "ignored and every setting keeps its built-in value\n",
            parse.file);
        return 0;
    }
    if (const char* nul = size ? static_cast<const char*>(memchr(data, '\0', size)) : nullptr) {
        say("config: %s:%d: a NUL byte: this is not plain text (UTF-16, or damaged). The file "
            "is ignored and every setting keeps its built-in value\n",
            parse.file, line_of(data, nul));
        return 0;
    }
    if (size == 0) {
        say("config: %s: the file is empty; every setting keeps its built-in value\n", parse.file);
        return 0;
    }
    // A UTF-8 byte-order mark would otherwise become part of the first line.
    size_t start = size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF ? 3 : 0;

    char line[CONFIG_TEXT_SIZE];
    int len = 0;
    bool cut = false;  // the current line passed 127 characters; the rest is dropped
    auto finish_line = [&] {
        // A cut comment loses nothing.
        if (cut && !(len > 0 && line[0] == '#'))
            report("longer than %d characters; the rest of the line is ignored",
                   CONFIG_TEXT_SIZE - 1);
        process_line(line, len);
    };
    for (size_t i = start; i < size; i++) {
        char c = data[i];
        if (c == '\r') continue;
        if (c == '\n') {
            finish_line();
            len = 0;
            cut = false;
            parse.line++;
            parse.line_reported = false;
            continue;
        }
        if (len == 0 && !cut && is_blank(c)) continue;
        if (len < CONFIG_TEXT_SIZE - 1)
            line[len++] = c;
        else
            cut = true;
    }
    if (len > 0 || cut) finish_line();

    if (parse.unreported > 0)
        say("config: %s: %d more problems not listed\n", parse.file, parse.unreported);
    return parse.stored;
}

int config_parse(const char* text) {
    return config_parse_bytes(text, text ? strlen(text) : 0, nullptr);
}

void config_run_hooks() {
    ConfigRegistry& r = config_registry;
    for (int i = 0; i < r.hook_count; i++) r.post_load_hooks[i]();
}

void config_load() {
    asset_path("config.txt");
    uint32_t size = 0;
    char* text = file_read_whole(&size);
    if (text) {
        config_parse_bytes(text, size, "config.txt");
        free(text);
    } else {
        say("config: cannot read %s: %s; every setting keeps its built-in value\n", path_buffer,
            file_read_problem());
    }
    config_registry.in_section = false;
    config_run_hooks();
}

void config_clear() { memset(&config_registry, 0, sizeof config_registry); }
