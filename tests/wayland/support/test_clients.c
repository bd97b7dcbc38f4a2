/*
 * Injects pointer motion, clicks and wheel steps into the compositor from the calling process,
 * over a Wayland connection of its own. Opening binds a seat and the pointer manager from the
 * registry and creates the device; the input calls then work on that handle until closing frees
 * it. They queue requests, group them into frames and block on a roundtrip, so a nonzero return
 * means the compositor has processed them.
 */
#include "test_clients.h"

#include <linux/input-event-codes.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <wayland-client.h>

#include "wlr-virtual-pointer-client-protocol.h"

struct virtual_pointer {
    struct wl_display* display;
    struct wl_registry* registry;
    struct wl_seat* seat;
    struct zwlr_virtual_pointer_manager_v1* manager;
    struct zwlr_virtual_pointer_v1* pointer;
};

static void on_global(void* data, struct wl_registry* registry, uint32_t name,
                      const char* interface, uint32_t version) {
    struct virtual_pointer* p = data;
    (void)version;
    /* The first seat announced is kept; a later one neither replaces it nor leaks its proxy. */
    if (strcmp(interface, wl_seat_interface.name) == 0 && !p->seat)
        p->seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
    else if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        p->manager =
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
}

static void on_global_remove(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data, (void)registry, (void)name;
}

static const struct wl_registry_listener registry_listener = {on_global, on_global_remove};

static uint32_t now_ms(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    /* Whole milliseconds, wrapping at 32 bits after about 49.7 days: 12 s and 345678901 ns give
       12000 + 345 = 12345. */
    return (uint32_t)(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

struct virtual_pointer* virtual_pointer_open(void) {
    struct virtual_pointer* p = calloc(1, sizeof *p);
    p->display = wl_display_connect(NULL);
    if (!p->display) {
        free(p);
        return NULL;
    }
    p->registry = wl_display_get_registry(p->display);
    wl_registry_add_listener(p->registry, &registry_listener, p);
    wl_display_roundtrip(p->display);
    /* The globals arrive during the roundtrip above, so a null manager here means the compositor
       did not announce one. The pointer is still null then, which closing allows for. */
    if (!p->manager) {
        virtual_pointer_close(p);
        return NULL;
    }
    p->pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(p->manager, p->seat);
    wl_display_roundtrip(p->display);
    return p;
}

int virtual_pointer_move(struct virtual_pointer* p, double dx, double dy) {
    zwlr_virtual_pointer_v1_motion(p->pointer, now_ms(), wl_fixed_from_double(dx),
                                   wl_fixed_from_double(dy));
    zwlr_virtual_pointer_v1_frame(p->pointer);
    return wl_display_roundtrip(p->display) >= 0;
}

int virtual_pointer_click(struct virtual_pointer* p) {
    zwlr_virtual_pointer_v1_button(p->pointer, now_ms(), BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
    zwlr_virtual_pointer_v1_frame(p->pointer);
    zwlr_virtual_pointer_v1_button(p->pointer, now_ms(), BTN_LEFT,
                                   WL_POINTER_BUTTON_STATE_RELEASED);
    zwlr_virtual_pointer_v1_frame(p->pointer);
    return wl_display_roundtrip(p->display) >= 0;
}

int virtual_pointer_scroll(struct virtual_pointer* p) {
    const uint32_t time = now_ms();
    zwlr_virtual_pointer_v1_axis_source(p->pointer, WL_POINTER_AXIS_SOURCE_WHEEL);
    /* One discrete step with a distance of 15; positive values on the vertical axis scroll down. */
    zwlr_virtual_pointer_v1_axis_discrete(p->pointer, time, WL_POINTER_AXIS_VERTICAL_SCROLL,
                                          wl_fixed_from_int(15), 1);
    zwlr_virtual_pointer_v1_frame(p->pointer);
    return wl_display_roundtrip(p->display) >= 0;
}

void virtual_pointer_close(struct virtual_pointer* p) {
    if (!p) return;
    if (p->pointer) zwlr_virtual_pointer_v1_destroy(p->pointer);
    if (p->manager) zwlr_virtual_pointer_manager_v1_destroy(p->manager);
    if (p->seat) wl_seat_destroy(p->seat);
    wl_registry_destroy(p->registry);
    /* Comes after the proxies are destroyed, since they belong to this connection. It needs no
       null check because opening frees the struct itself when connecting fails. */
    wl_display_disconnect(p->display);
    free(p);
}
