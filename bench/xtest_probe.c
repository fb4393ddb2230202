// SPDX-License-Identifier: GPL-3.0-or-later
/* Presses and releases the mouse over a window's tile through XTest and polls
 * the tile's pixels on the screen until the new look appears: the time from
 * the press to the pressed look and from the release to the released look.
 *
 *   xtest_probe WINDOW X Y WIDTH HEIGHT COUNT
 *
 * WINDOW is the X window's id, X Y WIDTH HEIGHT the tile within it. Prints
 * "press MS" and "release MS", the medians over COUNT presses. Exits non-zero
 * when a look does not appear within two seconds. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static double now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

static int compare(const void* a, const void* b) {
    const double x = *(const double*)a, y = *(const double*)b;
    return (x > y) - (x < y);
}

/* The tile's pixels as the screen shows them. */
static XImage* grab(Display* display, Window window, int x, int y, int w, int h) {
    return XGetImage(display, window, x, y, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap);
}

static int same(const XImage* a, const XImage* b) {
    return a->height * a->bytes_per_line == b->height * b->bytes_per_line &&
           memcmp(a->data, b->data, (size_t)a->height * (size_t)a->bytes_per_line) == 0;
}

/* Polls until the tile differs from `before`; returns the new look, or NULL. */
static XImage* wait_change(Display* display, Window window, int x, int y, int w, int h,
                           const XImage* before) {
    const double deadline = now_ms() + 2000;
    while (now_ms() < deadline) {
        XImage* image = grab(display, window, x, y, w, h);
        if (image && !same(image, before)) return image;
        if (image) XDestroyImage(image);
    }
    return NULL;
}

int main(int argc, char** argv) {
    if (argc != 7) {
        fprintf(stderr, "usage: xtest_probe WINDOW X Y WIDTH HEIGHT COUNT\n");
        return 2;
    }
    const Window window = (Window)strtoul(argv[1], NULL, 0);
    const int x = atoi(argv[2]), y = atoi(argv[3]), w = atoi(argv[4]), h = atoi(argv[5]);
    const int count = atoi(argv[6]);
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "xtest_probe: no display\n");
        return 2;
    }
    int rootX = 0, rootY = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), x + w / 2, y + h / 2, &rootX,
                          &rootY, &child);

    double* press = calloc((size_t)count, sizeof *press);
    double* release = calloc((size_t)count, sizeof *release);
    XImage* look = grab(display, window, x, y, w, h);
    if (!press || !release || !look) return 2;
    for (int i = 0; i < count; ++i) {
        /* Every other press a third of the tile away: too far for a double
         * click, so that every press may click. */
        XTestFakeMotionEvent(display, -1, rootX + (i % 2 ? w / 3 : -w / 3), rootY, 0);
        XSync(display, False);
        const double t0 = now_ms();
        XTestFakeButtonEvent(display, 1, True, 0);
        XFlush(display);
        XImage* pressed = wait_change(display, window, x, y, w, h, look);
        if (!pressed) {
            fprintf(stderr, "xtest_probe: the pressed look did not appear\n");
            return 1;
        }
        press[i] = now_ms() - t0;
        XDestroyImage(look);
        const double t1 = now_ms();
        XTestFakeButtonEvent(display, 1, False, 0);
        XFlush(display);
        look = wait_change(display, window, x, y, w, h, pressed);
        if (!look) {
            fprintf(stderr, "xtest_probe: the released look did not appear\n");
            return 1;
        }
        release[i] = now_ms() - t1;
        XDestroyImage(pressed);
    }
    qsort(press, (size_t)count, sizeof *press, compare);
    qsort(release, (size_t)count, sizeof *release, compare);
    printf("press %.4f\nrelease %.4f\n", press[count / 2], release[count / 2]);
    XDestroyImage(look);
    XCloseDisplay(display);
    return 0;
}
