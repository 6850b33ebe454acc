// config.h: the registry of named, typed configuration variables and the
// "config.txt" loader that fills them.
//
// Owners register their variables (by address) at start-up, each holding its
// built-in value; config_load then parses the file line by line and stores
// each value in place. Variables the file does not mention keep their
// built-in values. Post-load hooks run after parsing so owners can check and
// derive values.
//
// The loader reports every problem it finds on stderr, one line each, with
// the file name and line number: unknown keys and sections, values that are
// not numbers or do not fit, cut lines, keys that a blank line moved to
// another section. A file holding NUL bytes (UTF-16, or damaged) is ignored
// as a whole with one message, and every variable keeps its built-in value.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int CONFIG_MAX_VARS = 1000;   // registrations beyond this are refused
constexpr int CONFIG_MAX_HOOKS = 16;    // post-load hooks beyond this are refused
constexpr int CONFIG_TEXT_SIZE = 128;   // section, key, string value and line, with NUL
constexpr int CONFIG_MAX_REPORTS = 50;  // problem lines printed per parse; the rest are counted

// Primary type bits (ConfigVar::type_flags); the loader uses the first set bit.
enum : uint8_t {
    CONFIG_INT8 = 0x01,
    CONFIG_INT16 = 0x02,
    CONFIG_INT32 = 0x04,
    CONFIG_BOOL = 0x08,
    CONFIG_FLOAT = 0x10,
    CONFIG_STRING = 0x20,  // char[128]
    CONFIG_VEC2 = 0x40,
    CONFIG_VEC3 = 0x80,
};
// Secondary type bits (ConfigVar::type_flags2), used only when type_flags is 0.
enum : uint8_t {
    CONFIG2_RGB = 0x02,
    CONFIG2_RGBA = 0x04,
    CONFIG2_BYTE_ARRAY = 0x08,   // element count stored as uint8 in count_target
    CONFIG2_FLOAT_ARRAY = 0x10,  // element count stored as float in count_target
};

struct ConfigVar {
    char section[CONFIG_TEXT_SIZE];  // empty when registered outside a section
    char name[CONFIG_TEXT_SIZE];
    void* target;        // the variable that receives the value
    void* count_target;  // arrays: where the element count goes; may be null
    uint8_t type_flags;
    uint8_t type_flags2;
    uint16_t capacity;  // arrays: elements the target holds; extra ones are dropped
};

using ConfigHook = void (*)();

struct ConfigRegistry {
    ConfigVar entries[CONFIG_MAX_VARS];
    uint16_t count;
    char current_section[CONFIG_TEXT_SIZE];
    bool in_section;
    ConfigHook post_load_hooks[CONFIG_MAX_HOOKS];
    uint8_t hook_count;
};
extern ConfigRegistry config_registry;

void config_begin_section(const char* name);
void config_end_section();

// Appends a zeroed entry for `name` in the current section and returns it; the
// caller sets one type bit and, for arrays, count_target. `capacity` is the
// number of elements an array target holds: an array entry without one stores
// nothing and its lines are reported. Returns null, with a message, when the
// registry is full.
ConfigVar* config_register(const char* name, void* target, uint16_t capacity = 0);

// Registers and sets the type in one step (arrays: with their capacity).
ConfigVar* config_register_typed(const char* name, void* target, uint8_t flags, uint8_t flags2 = 0,
                                 uint16_t capacity = 0);
ConfigVar* config_register_float_array(const char* name, float* target, uint16_t capacity,
                                       float* count_target = nullptr);
ConfigVar* config_register_byte_array(const char* name, uint8_t* target, uint16_t capacity,
                                      uint8_t* count_target = nullptr);

void config_add_hook(ConfigHook fn);
// Removes the first occurrence of fn (the last hook moves into its place).
void config_remove_hook(ConfigHook fn);

// Reads "config.txt" beside the program, applies it, then runs the hooks.
// A missing or unreadable file keeps every built-in value, prints one warning
// and still runs the hooks.
void config_load();

// Applies `size` bytes of config text (the grammar of the file), reporting
// problems on stderr as "config: <file_name>:<line>: ..."; a null file_name
// reads "(config text)". A NUL byte anywhere, or a UTF-16 byte-order mark,
// rejects the whole text with one message. Does not run the hooks. Returns the
// number of values stored.
int config_parse_bytes(const char* data, size_t size, const char* file_name);

// config_parse_bytes over a NUL-terminated string.
int config_parse(const char* text);

// Runs every post-load hook in list order.
void config_run_hooks();

// Zeroes every entry and hook (engine teardown).
void config_clear();
