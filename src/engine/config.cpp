// config.cpp: the configuration registry and the "config.txt" parser.
#include "engine/config.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/files.h"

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

ConfigVar* config_register(const char* name, void* target) {
    ConfigRegistry& r = config_registry;
    if (r.count >= CONFIG_MAX_VARS) {
        fprintf(stderr, "config: more than %d variables, \"%s\" not registered\n", CONFIG_MAX_VARS,
                name);
        return nullptr;
    }
    ConfigVar* v = &r.entries[r.count++];
    memset(v, 0, sizeof *v);
    if (r.in_section) copy_text(v->section, r.current_section);
    copy_text(v->name, name);
    v->target = target;
    return v;
}

ConfigVar* config_register_typed(const char* name, void* target, uint8_t flags, uint8_t flags2) {
    ConfigVar* v = config_register(name, target);
    if (v) {
        v->type_flags = flags;
        v->type_flags2 = flags2;
    }
    return v;
}

ConfigVar* config_register_float_array(const char* name, float* target, uint16_t capacity,
                                       float* count_target) {
    ConfigVar* v = config_register_typed(name, target, 0, CONFIG2_FLOAT_ARRAY);
    if (v) {
        v->capacity = capacity;
        v->count_target = count_target;
    }
    return v;
}

ConfigVar* config_register_byte_array(const char* name, uint8_t* target, uint16_t capacity,
                                      uint8_t* count_target) {
    ConfigVar* v = config_register_typed(name, target, 0, CONFIG2_BYTE_ARRAY);
    if (v) {
        v->capacity = capacity;
        v->count_target = count_target;
    }
    return v;
}

void config_add_hook(ConfigHook fn) {
    ConfigRegistry& r = config_registry;
    if (r.hook_count >= CONFIG_MAX_HOOKS) {
        fprintf(stderr, "config: more than %d post-load hooks, hook not added\n", CONFIG_MAX_HOOKS);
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

// --- value conversion ---------------------------------------------------

static bool is_blank(char c) { return c == ' ' || c == '\t'; }

// atoi without the undefined behaviour on overflow: the value wraps as a long.
static long to_int(const char* s) { return strtol(s, nullptr, 10); }
static float to_float(const char* s) { return (float)strtod(s, nullptr); }

// Calls fn(piece) for each non-empty comma-separated piece of value, up to
// `limit` pieces; returns the number of pieces passed.
template <typename Fn>
static int for_each_piece(const char* value, int limit, Fn fn) {
    int n = 0;
    const char* p = value;
    while (*p && n < limit) {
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

static void store_value(const ConfigVar& v, const char* value) {
    uint8_t f = v.type_flags;
    if (f & CONFIG_INT8) {
        *(uint8_t*)v.target = (uint8_t)to_int(value);
    } else if (f & CONFIG_INT16) {
        *(uint16_t*)v.target = (uint16_t)to_int(value);
    } else if (f & CONFIG_INT32) {
        *(int32_t*)v.target = (int32_t)to_int(value);
    } else if (f & CONFIG_BOOL) {
        *(uint8_t*)v.target = strcmp(value, "true") == 0 ? 1 : 0;
    } else if (f & CONFIG_FLOAT) {
        *(float*)v.target = to_float(value);
    } else if (f & CONFIG_STRING) {
        copy_text((char*)v.target, value);
    } else if (f & (CONFIG_VEC2 | CONFIG_VEC3)) {
        float* out = (float*)v.target;
        for_each_piece(value, (f & CONFIG_VEC2) ? 2 : 3,
                       [&](int i, const char* s) { out[i] = to_float(s); });
    } else if (v.type_flags2 & (CONFIG2_RGB | CONFIG2_RGBA)) {
        uint8_t* out = (uint8_t*)v.target;
        for_each_piece(value, (v.type_flags2 & CONFIG2_RGB) ? 3 : 4,
                       [&](int i, const char* s) { out[i] = (uint8_t)to_int(s); });
    } else if (v.type_flags2 & CONFIG2_BYTE_ARRAY) {
        uint8_t* out = (uint8_t*)v.target;
        int n = for_each_piece(value, v.capacity,
                               [&](int i, const char* s) { out[i] = (uint8_t)to_int(s); });
        if (v.count_target) *(uint8_t*)v.count_target = (uint8_t)n;
    } else if (v.type_flags2 & CONFIG2_FLOAT_ARRAY) {
        float* out = (float*)v.target;
        int n = for_each_piece(value, v.capacity,
                               [&](int i, const char* s) { out[i] = to_float(s); });
        if (v.count_target) *(float*)v.count_target = (float)n;
    }
    // No type bit: the line is accepted and nothing is stored.
}

static ConfigVar* find_var(const char* key) {
    ConfigRegistry& r = config_registry;
    for (int i = 0; i < r.count; i++) {
        ConfigVar* v = &r.entries[i];
        if (r.in_section && strcmp(v->section, r.current_section) != 0) continue;
        if (strcmp(v->name, key) == 0) return v;
    }
    return nullptr;
}

// --- line handling --------------------------------------------------------

static void process_line(char* line, int len) {
    ConfigRegistry& r = config_registry;
    if (len == 0) {
        // A blank line ends the current section.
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
        if (name_len < 0) return;
        memcpy(r.current_section, line + 1, size_t(name_len));
        r.current_section[name_len] = '\0';
        r.in_section = true;
        return;
    }

    char key[CONFIG_TEXT_SIZE];
    char value[CONFIG_TEXT_SIZE];
    int key_len = 0, value_len = 0;
    bool seen_equals = false;
    for (int i = 0; i < len; i++) {
        char c = line[i];
        if (value_len == 0 && is_blank(c)) continue;
        if (c == '=') {
            // Values containing '=' are not supported: each '=' restarts the value.
            seen_equals = true;
            value_len = 0;
            continue;
        }
        if (!seen_equals) key[key_len++] = c;
        else value[value_len++] = c;
    }
    if (!seen_equals) return;  // neither blank, comment, header nor assignment
    key[key_len] = '\0';
    value[value_len] = '\0';

    if (ConfigVar* v = find_var(key)) store_value(*v, value);
}

void config_parse(const char* text) {
    char line[CONFIG_TEXT_SIZE];
    int len = 0;
    bool dropping = false;  // the current line passed 127 characters; the rest is cut
    for (const char* p = text;; p++) {
        char c = *p;
        if (c == '\0') {
            if (len > 0) process_line(line, len);
            return;
        }
        if (c == '\r') continue;
        if (c == '\n') {
            process_line(line, len);
            len = 0;
            dropping = false;
            continue;
        }
        if (len == 0 && !dropping && is_blank(c)) continue;
        if (len < CONFIG_TEXT_SIZE - 1) line[len++] = c;
        else dropping = true;
    }
}

void config_run_hooks() {
    ConfigRegistry& r = config_registry;
    for (int i = 0; i < r.hook_count; i++) r.post_load_hooks[i]();
}

void config_load() {
    asset_path("config.txt");
    char* text = file_read_whole(nullptr);
    if (text) {
        config_parse(text);
        free(text);
    } else {
        fprintf(stderr, "config: cannot read %s; every setting keeps its initial value\n",
                path_buffer);
    }
    config_registry.in_section = false;
    config_run_hooks();
}

void config_clear() { memset(&config_registry, 0, sizeof config_registry); }
