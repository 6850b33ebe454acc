// layout.cpp: loading layouts through Lua, drawing, lookup and hit testing.
#include "layout/layout.h"

#include <lua.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/engine.h"
#include "engine/files.h"
#include "engine/say.h"
#include "render/draw2d.h"
#include "render/label.h"
#include "render/renderer.h"
#include "render/transform.h"

static Pool layout_pool;

namespace {

// What a running script is filling, and what it has used of its limits.
struct Loading {
    Layout* layout;
    Vec2 origin;
    Color outline;         // what set_label_outline set for the labels that follow
    float outline_width;   // 0 = none
    const char* path;      // for messages
    int32_t page;          // the global `page` the script sees
    bool overflowed;       // the element limit was reported for this script
    int64_t instructions;  // counted in steps of SCRIPT_HOOK_STEP
    int stopped_at_line;   // where the instruction budget ran out; -1 = unknown
    bool instruction_limit_hit;
    size_t memory_used;     // bytes the Lua state holds
    bool memory_limit_hit;  // an allocation was refused for the memory limit
};
Loading loading;

// Lua calls the count hook every SCRIPT_HOOK_STEP virtual machine
// instructions; the budget is checked there, so a script may run up to one
// step past it.
constexpr int SCRIPT_HOOK_STEP = 1000;

// Refuses any growth that would take the state past LAYOUT_SCRIPT_MEMORY_LIMIT.
// Lua then raises its memory error (after an emergency collection), which
// ends the script like any other error. Frees and shrinks always succeed, as
// Lua requires.
void* script_alloc(void* ud, void* ptr, size_t osize, size_t nsize) {
    Loading& l = *static_cast<Loading*>(ud);
    // Without a block, osize names the kind of object being made, not a size.
    if (!ptr) osize = 0;
    if (nsize == 0) {
        free(ptr);
        l.memory_used -= osize;
        return nullptr;
    }
    if (nsize > osize && nsize - osize > LAYOUT_SCRIPT_MEMORY_LIMIT - l.memory_used) {
        l.memory_limit_hit = true;
        return nullptr;
    }
    void* block = realloc(ptr, nsize);
    if (!block && nsize > osize) return nullptr;  // Lua raises its memory error
    // A failed shrink keeps the old block, still good for the smaller size.
    l.memory_used = l.memory_used - osize + nsize;
    return block ? block : ptr;
}

void script_count_hook(lua_State* L, lua_Debug* ar) {
    loading.instructions += SCRIPT_HOOK_STEP;
    if (loading.instructions < LAYOUT_SCRIPT_INSTRUCTION_LIMIT) return;
    loading.instruction_limit_hit = true;
    loading.stopped_at_line = lua_getinfo(L, "l", ar) ? ar->currentline : -1;
    luaL_error(L, "instruction limit reached");
}

Vec2 anchor_point(const LayoutElement& e) { return {screen_w * e.origin.x, screen_h * e.origin.y}; }

Color color_arg(lua_State* L, int first) {
    uint8_t c[4];
    for (int i = 0; i < 4; i++) c[i] = uint8_t(luaL_checkinteger(L, first + i) & 0xFF);
    return color_rgba(c[0], c[1], c[2], c[3]);
}

void copy_text(char* dst, const char* src) {
    size_t n = strnlen(src, 127);
    memcpy(dst, src, n);
    dst[n] = '\0';
}

// A new element of `type` at the current origin, or null when the layout is
// full (reported once per script; the call is then skipped).
LayoutElement* new_element(ElementType type) {
    LayoutElement* e = pool_new<LayoutElement>(&loading.layout->elements);
    if (!e) {
        if (!loading.overflowed)
            say("layout: %s has more than %d elements; the rest are dropped\n", loading.path,
                LAYOUT_ELEMENT_CAPACITY);
        loading.overflowed = true;
        return nullptr;
    }
    e->type = type;
    e->origin = loading.origin;
    return e;
}

// --- the eleven script functions ----------------------------------------
// Each checks all of its arguments before adding anything, so a call that
// raises a Lua error adds nothing.

int l_set_origin(lua_State* L) {
    float ox = float(luaL_checknumber(L, 1));
    float oy = float(luaL_checknumber(L, 2));
    loading.origin = {ox, oy};
    return 0;
}

int l_add_fade(lua_State* L) {
    Color c = color_arg(L, 1);
    if (LayoutElement* e = new_element(ElementType::fade)) e->color = c;
    return 0;
}

int l_add_rect(lua_State* L) {
    float x = float(luaL_checkinteger(L, 1)), y = float(luaL_checkinteger(L, 2));
    float w = float(luaL_checkinteger(L, 3)), h = float(luaL_checkinteger(L, 4));
    Color c = color_arg(L, 5);
    if (LayoutElement* e = new_element(ElementType::rect)) {
        e->x = x, e->y = y, e->w = w, e->h = h;
        e->color = c;
    }
    return 0;
}

int l_add_sprite(lua_State* L) {
    float x = float(luaL_checkinteger(L, 1)), y = float(luaL_checkinteger(L, 2));
    const char* image = luaL_checklstring(L, 3, nullptr);
    float s = float(luaL_checknumber(L, 4));
    LayoutElement* e = new_element(ElementType::sprite);
    if (!e) return 0;
    e->x = x, e->y = y, e->scale = s;
    e->sprite = sprite_create(image);
    return 0;
}

int l_add_sprite_rect(lua_State* L) {
    float x = float(luaL_checkinteger(L, 1)), y = float(luaL_checkinteger(L, 2));
    const char* image = luaL_checklstring(L, 3, nullptr);
    float sx = float(luaL_checkinteger(L, 4)), sy = float(luaL_checkinteger(L, 5));
    float sw = float(luaL_checkinteger(L, 6)), sh = float(luaL_checkinteger(L, 7));
    LayoutElement* e = new_element(ElementType::sprite);
    if (!e) return 0;
    e->x = x, e->y = y, e->scale = 1.0f;
    e->sprite = sprite_create(image);
    sprite_set_rect(e->sprite, {sx, sy}, {sw, sh});
    return 0;
}

int l_add_sprite9(lua_State* L) {
    float x = float(luaL_checkinteger(L, 1)), y = float(luaL_checkinteger(L, 2));
    const char* image = luaL_checklstring(L, 3, nullptr);
    float w = float(luaL_checkinteger(L, 4)), h = float(luaL_checkinteger(L, 5));
    Color c = color_arg(L, 6);
    if (LayoutElement* e = new_element(ElementType::sprite9)) {
        e->x = x, e->y = y, e->w = w, e->h = h;
        e->color = c;
        // Panels belong to the game; an unknown name leaves an element that draws nothing.
        e->panel = sprite9_find(image);
    }
    return 0;
}

int l_add_label(lua_State* L) {
    float x = float(luaL_checkinteger(L, 1)), y = float(luaL_checkinteger(L, 2));
    const char* font = luaL_checklstring(L, 3, nullptr);
    uint8_t size = uint8_t(luaL_checkinteger(L, 4) & 0xFF);
    const char* text = luaL_checklstring(L, 5, nullptr);
    Color c = color_arg(L, 6);
    LayoutElement* e = new_element(ElementType::label);
    if (!e) return 0;
    e->x = x, e->y = y;
    e->color = c;
    e->outline = loading.outline;
    e->outline_width = loading.outline_width;
    copy_text(e->text, text);
    e->label = label_create(font, size, text);
    return 0;
}

int l_set_label_outline(lua_State* L) {
    Color c = color_arg(L, 1);
    float width = float(luaL_checknumber(L, 5));
    // Not a positive number (NaN included), or nothing to see: no outline.
    if (!(width > 0.0f) || (c >> 24) == 0) width = 0.0f;
    loading.outline = c;
    loading.outline_width = width < LABEL_OUTLINE_MAX ? width : LABEL_OUTLINE_MAX;
    return 0;
}

int l_add_placeholder(lua_State* L) {
    float x = float(luaL_checkinteger(L, 1)), y = float(luaL_checkinteger(L, 2));
    const char* name = luaL_checklstring(L, 3, nullptr);
    if (LayoutElement* e = new_element(ElementType::placeholder)) {
        e->x = x, e->y = y;
        copy_text(e->text, name);
    }
    return 0;
}

int l_add_placeholder2(lua_State* L) {
    float x = float(luaL_checkinteger(L, 1)), y = float(luaL_checkinteger(L, 2));
    const char* name = luaL_checklstring(L, 3, nullptr);
    float w = float(luaL_checkinteger(L, 4)), h = float(luaL_checkinteger(L, 5));
    if (LayoutElement* e = new_element(ElementType::placeholder)) {
        e->x = x, e->y = y, e->w = w, e->h = h;
        copy_text(e->text, name);
    }
    return 0;
}

int l_set_config(lua_State* L) {
    const char* key = luaL_checklstring(L, 1, nullptr);
    if (strcmp(key, "debug_draw_enabled") == 0) {
        loading.layout->debug_draw_enabled = lua_toboolean(L, 2) != 0;
    } else if (strcmp(key, "debug_draw_color") == 0) {
        loading.layout->debug_draw_color = color_arg(L, 2);
    }
    return 0;
}

constexpr luaL_Reg SCRIPT_FUNCTIONS[] = {
    {"set_origin", l_set_origin},
    {"add_fade", l_add_fade},
    {"add_rect", l_add_rect},
    {"add_sprite", l_add_sprite},
    {"add_sprite_rect", l_add_sprite_rect},
    {"add_sprite9", l_add_sprite9},
    {"add_label", l_add_label},
    {"add_placeholder", l_add_placeholder},
    {"add_placeholder2", l_add_placeholder2},
    {"set_config", l_set_config},
    {"set_label_outline", l_set_label_outline},
};

// Registers the eleven functions and `page`, compiles the text (light userdata at index 1)
// and runs it under the instruction budget. Called through lua_pcallk.
int run_script(lua_State* L) {
    const char* text = static_cast<const char*>(lua_touserdata(L, 1));
    for (const luaL_Reg& fn : SCRIPT_FUNCTIONS) {
        lua_pushcclosure(L, fn.func, 0);
        lua_setglobal(L, fn.name);
    }
    lua_pushinteger(L, loading.page);
    lua_setglobal(L, "page");
    if (luaL_loadstring(L, text) != LUA_OK) return lua_error(L);
    lua_sethook(L, script_count_hook, LUA_MASKCOUNT, SCRIPT_HOOK_STEP);
    lua_callk(L, 0, LUA_MULTRET, 0, nullptr);
    return 0;
}

const LayoutElement* find_element(const Layout* layout, ElementType type, const char* text) {
    if (!layout) return nullptr;
    const Pool& p = layout->elements;
    for (int i = 0; i < p.capacity; i++) {
        if (!p.used[i]) continue;
        const LayoutElement* e = reinterpret_cast<const LayoutElement*>(p.items + i * p.item_size);
        if (e->type == type && strcmp(e->text, text) == 0) return e;
    }
    return nullptr;
}

}  // namespace

Layout* layout_load(const char* name, int32_t page) {
    if (layout_pool.capacity == 0 && !pool_create(&layout_pool, sizeof(Layout), LAYOUT_CAPACITY))
        return nullptr;
    Layout* layout = pool_new<Layout>(&layout_pool);
    if (!layout) {
        say("layout: all %d layouts in use, ui/%s not loaded\n", LAYOUT_CAPACITY, name);
        return nullptr;
    }
    pool_create(&layout->elements, sizeof(LayoutElement), LAYOUT_ELEMENT_CAPACITY);

    char relative[128];
    format_into(relative, sizeof relative, "ui/%s", name);
    asset_path(relative);
    char* text = file_read_whole(nullptr);
    if (!text) {
        say("layout: cannot read %s: %s\n", relative, file_read_problem());
        return layout;
    }
    if (!layout->elements.items) {  // no room for the elements: keep the layout empty
        free(text);
        return layout;
    }

    loading = {};
    loading.layout = layout;
    loading.path = relative;
    loading.page = page;
    lua_State* L = lua_newstate(script_alloc, &loading);
    if (!L) {
        say("layout: cannot start Lua for %s\n", relative);
        free(text);
        loading = {};
        return layout;
    }
    // Everything that may allocate inside Lua runs under the protected call,
    // so running out of memory anywhere ends as a script error.
    lua_pushcclosure(L, run_script, 0);
    lua_pushlightuserdata(L, text);
    int status = lua_pcallk(L, 1, 0, 0, 0, nullptr);
    if (status != LUA_OK) {
        if (loading.instruction_limit_hit) {
            say("layout: %s: stopped at line %d: more than %lld Lua instructions "
                "(the instruction limit; an endless loop?)\n",
                relative, loading.stopped_at_line, (long long)LAYOUT_SCRIPT_INSTRUCTION_LIMIT);
        } else if (status == LUA_ERRMEM && loading.memory_limit_hit) {
            say("layout: %s: stopped: needs more than %zu KiB (the memory limit)\n", relative,
                LAYOUT_SCRIPT_MEMORY_LIMIT / 1024);
        } else {
            const char* message = lua_tostring(L, -1);
            say("layout: %s: %s\n", relative, message ? message : "error");
        }
    }
    free(text);
    lua_settop(L, 0);
    lua_close(L);
    loading = {};
    return layout;
}

void layout_draw(const Layout* layout) {
    if (!layout || !layout->elements.items) return;
    const Pool& p = layout->elements;
    for (int i = 0; i < p.capacity; i++) {
        if (!p.used[i]) continue;
        const LayoutElement& e = *reinterpret_cast<const LayoutElement*>(p.items + i * p.item_size);
        matrix_push();
        translate(anchor_point(e));
        switch (e.type) {
        case ElementType::fade:
            set_color(e.color);
            draw_rect(screen_w, screen_h, {0.5f, 0.5f});
            break;
        case ElementType::rect:
            set_color(e.color);
            translate({e.x, e.y});
            draw_rect(e.w, e.h, {0.5f, 0.5f});
            break;
        case ElementType::sprite:
            set_color(color_rgba(255, 255, 255, 255));
            translate({e.x, e.y});
            scale({e.scale, e.scale});
            draw_sprite(e.sprite, {0.5f, 0.5f});
            break;
        case ElementType::sprite9:
            set_color(e.color);
            translate({e.x, e.y});
            draw_sprite9(e.panel, e.w, e.h, {0.5f, 0.5f});
            break;
        case ElementType::label:
            set_color(e.color);
            translate({e.x, e.y});
            if (e.label && e.max_width > 0.0f && e.max_width < e.label->width) {
                float s = e.max_width / e.label->width;
                scale({s, s});
            }
            if (e.outline_width > 0.0f) {
                // The rim fades with the fill: a label hidden by a clear
                // colour leaves no rim behind.
                const uint32_t alpha = (e.outline >> 24) * (e.color >> 24) / 255;
                const Color rim = (e.outline & 0x00ffffffu) | alpha << 24;
                draw_label_outlined(e.label, {0.5f, 0.5f}, rim, e.outline_width);
            } else
                draw_label(e.label, {0.5f, 0.5f});
            break;
        case ElementType::placeholder:
            if (layout->debug_draw_enabled) {
                translate({e.x, e.y});
                set_color(layout->debug_draw_color);
                draw_rect(e.w, e.h, {0.5f, 0.5f});
                set_color(color_rgba(0, 0, 0, 32));
                draw_rect_outline(e.w, e.h, 1.0f, {0.5f, 0.5f});
            }
            break;
        case ElementType::none:
            break;
        }
        matrix_pop();
    }
}

Vec2 layout_placeholder_pos(const Layout* layout, const char* name) {
    Vec2 centre = {0.0f, 0.0f}, size;
    layout_placeholder_rect(layout, name, &centre, &size);
    return centre;
}

bool layout_placeholder_rect(const Layout* layout, const char* name, Vec2* centre, Vec2* size) {
    const LayoutElement* e = find_element(layout, ElementType::placeholder, name);
    if (!e) return false;
    Vec2 a = anchor_point(*e);
    *centre = {a.x + e->x, a.y + e->y};
    *size = {e->w, e->h};
    return true;
}

bool layout_hit(const Layout* layout, const char* name, Vec2 pos, float shift_x) {
    Vec2 c, s;
    if (!layout_placeholder_rect(layout, name, &c, &s)) return false;
    c.x += shift_x;
    return c.x - s.x * 0.5f <= pos.x && pos.x <= c.x + s.x * 0.5f && c.y - s.y * 0.5f <= pos.y &&
           pos.y <= c.y + s.y * 0.5f;
}

LayoutElement* layout_find_label_element(const Layout* layout, const char* text) {
    return const_cast<LayoutElement*>(find_element(layout, ElementType::label, text));
}

Label* layout_find_label(const Layout* layout, const char* text) {
    const LayoutElement* e = find_element(layout, ElementType::label, text);
    return e ? e->label : nullptr;
}

void layout_free(Layout* layout) {
    if (!layout) return;
    Pool& p = layout->elements;
    for (int i = 0; i < p.capacity; i++) {
        if (!p.used[i]) continue;
        LayoutElement* e = pool_at<LayoutElement>(&p, i);
        if (e->type == ElementType::sprite)
            sprite_free(e->sprite);
        else if (e->type == ElementType::label)
            label_free(e->label);
    }
    pool_destroy(&p);
    pool_release(&layout_pool, layout);
}

int layout_count() { return layout_pool.count; }
