// SPDX-License-Identifier: GPL-3.0-or-later
// What the window tests need of X beyond xdotool and wmctrl: a window of
// another program that raises itself in a loop over the quiz (managed, or
// unmanaged as an override-redirect window), with the time the quiz spent
// covered measured from the server's real stacking order; whether a window
// is covered now; the window manager's keyboard move or size of a window.
//
//   xtool cover WIN SECONDS [override]  prints "covered MS ms in N spells, longest L ms,
//                                       R raises"
//   xtool covered WIN [OWN...]          exit 0 when another window covers WIN
//   xtool moveresize WIN DIRECTION      _NET_WM_MOVERESIZE (9 size, 10 move by keys)
//
// "Covered": a viewable top-level window that is not one of OWN lies above
// WIN's top-level window (its frame) in the stacking order and overlaps it.
#include <xcb/xcb.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static xcb_connection_t* c;
static xcb_window_t root;

static xcb_atom_t atom(const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, (uint16_t)strlen(name), name), NULL);
    xcb_atom_t result = reply ? reply->atom : XCB_ATOM_NONE;
    free(reply);
    return result;
}

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static xcb_window_t top_level(xcb_window_t window) {
    for (int depth = 0; window && depth < 8; ++depth) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), NULL);
        if (!tree) return 0;
        xcb_window_t parent = tree->parent;
        free(tree);
        if (parent == root) return window;
        window = parent;
    }
    return 0;
}

struct rect {
    int x, y, w, h;
};

static int geometry(xcb_window_t window, struct rect* r) {
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), NULL);
    if (!g) return 0;
    r->x = g->x;
    r->y = g->y;
    r->w = g->width + 2 * g->border_width;
    r->h = g->height + 2 * g->border_width;
    free(g);
    return 1;
}

static int overlap(const struct rect* a, const struct rect* b) {
    return a->x < b->x + b->w && b->x < a->x + a->w && a->y < b->y + b->h && b->y < a->y + a->h;
}

// 1 when a window other than the top-levels in own[] covers win.
static int covered(xcb_window_t win, const xcb_window_t* own, int owned) {
    xcb_window_t top = top_level(win);
    struct rect mine;
    if (!top || !geometry(top, &mine)) return 0;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), NULL);
    if (!tree) return 0;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    int count = xcb_query_tree_children_length(tree), i = 0, result = 0;
    while (i < count && children[i] != top)
        ++i;
    for (++i; i < count && !result; ++i) {
        int ours = 0;
        for (int k = 0; k < owned; ++k)
            ours |= own[k] == children[i];
        if (ours) continue;
        xcb_get_window_attributes_reply_t* a =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), NULL);
        int seen = a && a->map_state == XCB_MAP_STATE_VIEWABLE &&
                   a->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT;
        free(a);
        struct rect r;
        if (seen && geometry(children[i], &r) && overlap(&r, &mine)) {
            result = 1;
            if (getenv("XTOOL_VERBOSE"))
                fprintf(stderr, "covered by 0x%x %dx%d+%d+%d\n", children[i], r.w, r.h, r.x, r.y);
        }
    }
    free(tree);
    return result;
}

static void ask(xcb_window_t window, xcb_atom_t type, uint32_t d0, uint32_t d1, uint32_t d2,
                uint32_t d3, uint32_t d4) {
    xcb_client_message_event_t m;
    memset(&m, 0, sizeof m);
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = window;
    m.type = type;
    m.data.data32[0] = d0;
    m.data.data32[1] = d1;
    m.data.data32[2] = d2;
    m.data.data32[3] = d3;
    m.data.data32[4] = d4;
    xcb_send_event(c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   (const char*)&m);
}

// A window of another program over the middle of the screen that raises
// itself in every way a program can, every 50 ms, for the given time.
static int cover(xcb_window_t win, double seconds, int override) {
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_window_t other = xcb_generate_id(c);
    uint32_t values[] = {screen->white_pixel, (uint32_t) override};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, other, root, 100, 80, 824, 608, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    const char* name = "Другая программа";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, other, atom("_NET_WM_NAME"), atom("UTF8_STRING"),
                        8, (uint32_t)strlen(name), name);
    xcb_atom_t state = atom("_NET_WM_STATE"), above = atom("_NET_WM_STATE_ABOVE");
    xcb_atom_t active = atom("_NET_ACTIVE_WINDOW");
    if (!override)
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, other, state, XCB_ATOM_ATOM, 32, 1, &above);
    xcb_map_window(c, other);
    xcb_flush(c);
    double start = now(), last = start, next_raise = start, covered_time = 0, spell = 0,
           longest = 0;
    int spells = 0, raises = 0, was = 0;
    while (last - start < seconds) {
        double t = now();
        if (t >= next_raise) {
            // Unmanaged, it raises itself; managed, it asks the window
            // manager to raise it in the one way every window manager
            // honours: activation, as a pager or task bar asks for it.
            if (override) {
                uint32_t mode = XCB_STACK_MODE_ABOVE;
                xcb_configure_window(c, other, XCB_CONFIG_WINDOW_STACK_MODE, &mode);
            } else {
                ask(other, active, 2, XCB_CURRENT_TIME, 0, 0, 0);
            }
            xcb_flush(c);
            ++raises;
            next_raise = t + 0.05;
        }
        for (xcb_generic_event_t* e = xcb_poll_for_event(c); e; e = xcb_poll_for_event(c))
            free(e);
        int is = covered(win, NULL, 0);
        t = now();
        if (was) {
            covered_time += t - last;
            spell += t - last;
            if (spell > longest) longest = spell;
        }
        if (is && !was) {
            ++spells;
            spell = 0;
        }
        was = is;
        last = t;
        struct timespec pause = {0, 200000};
        nanosleep(&pause, NULL);
    }
    xcb_destroy_window(c, other);
    xcb_flush(c);
    printf("covered %.0f ms in %d spells, longest %.0f ms, %d raises\n", covered_time * 1000,
           spells, longest * 1000, raises);
    return 0;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: xtool cover WIN SECONDS [override] | covered WIN [OWN...] | "
                        "moveresize WIN DIRECTION\n");
        return 2;
    }
    c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "xtool: no X display\n");
        return 2;
    }
    root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_window_t win = (xcb_window_t)strtoul(argv[2], NULL, 0);
    if (strcmp(argv[1], "cover") == 0 && argc >= 4)
        return cover(win, atof(argv[3]), argc > 4 && strcmp(argv[4], "override") == 0);
    if (strcmp(argv[1], "covered") == 0) {
        xcb_window_t own[16];
        int owned = 0;
        for (int i = 3; i < argc && owned < 16; ++i) {
            xcb_window_t top = top_level((xcb_window_t)strtoul(argv[i], NULL, 0));
            if (top) own[owned++] = top;
        }
        return covered(win, own, owned) ? 0 : 1;
    }
    if (strcmp(argv[1], "moveresize") == 0 && argc >= 4) {
        struct rect r;
        if (!geometry(top_level(win), &r)) return 1;
        ask(win, atom("_NET_WM_MOVERESIZE"), (uint32_t)(r.x + r.w / 2), (uint32_t)(r.y + r.h / 2),
            (uint32_t)atoi(argv[3]), 0, 2);
        xcb_flush(c);
        return 0;
    }
    fprintf(stderr, "xtool: unknown command %s\n", argv[1]);
    return 2;
}
