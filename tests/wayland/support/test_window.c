/* test_window RRGGBB [--inhibit-idle]: an ordinary window (xdg_toplevel) filled with one colour,
 * drawn through shared memory at whatever size the compositor gives it, until it is killed. The
 * tests put it over or under the saver to see which one covers the other. With --inhibit-idle it
 * holds a zwp_idle_inhibitor_v1 on its surface, as a video player does. Prints "ready" once its
 * first frame is committed (with the inhibitor on it, when it holds one). */
#define _GNU_SOURCE
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include "idle-inhibit-client-protocol.h"
#include "xdg-shell-client-protocol.h"

/* Filled by on_global during main's roundtrip. The first three are required, the inhibit manager
   only with the flag. */
static struct wl_compositor* compositor;
static struct wl_shm* shm;
static struct xdg_wm_base* wm_base;
static struct zwp_idle_inhibit_manager_v1* inhibit_manager;
static struct wl_surface* surface;
static uint32_t colour;
/* The size drawn, 320x240 until the compositor proposes another; the pending pair holds its latest
   proposal until on_surface_configure applies it. */
static int width = 320, height = 240, pending_width, pending_height, drawn;

static void on_global(void* data, struct wl_registry* registry, uint32_t name,
                      const char* interface, uint32_t version) {
    (void)data, (void)version;
    if (strcmp(interface, wl_compositor_interface.name) == 0)
        compositor = wl_registry_bind(registry, name, &wl_compositor_interface, 4);
    else if (strcmp(interface, wl_shm_interface.name) == 0)
        shm = wl_registry_bind(registry, name, &wl_shm_interface, 1);
    else if (strcmp(interface, xdg_wm_base_interface.name) == 0)
        wm_base = wl_registry_bind(registry, name, &xdg_wm_base_interface, 1);
    else if (strcmp(interface, zwp_idle_inhibit_manager_v1_interface.name) == 0)
        inhibit_manager =
            wl_registry_bind(registry, name, &zwp_idle_inhibit_manager_v1_interface, 1);
}

static void on_global_remove(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data, (void)registry, (void)name;
}

static const struct wl_registry_listener registry_listener = {on_global, on_global_remove};

/* The pong must carry the ping's serial; without it the compositor may treat the window as
   unresponsive. */
static void on_ping(void* data, struct xdg_wm_base* base, uint32_t serial) {
    (void)data;
    xdg_wm_base_pong(base, serial);
}

static const struct xdg_wm_base_listener wm_base_listener = {on_ping};

/* draw makes a new buffer each time and keeps no pointer to it, so it is destroyed here, once the
   compositor has finished reading it. */
static void on_buffer_release(void* data, struct wl_buffer* buffer) {
    (void)data;
    wl_buffer_destroy(buffer);
}

static const struct wl_buffer_listener buffer_listener = {on_buffer_release};

static void draw(void) {
    /* Four bytes a pixel and no row padding: 320x240 gives a stride of 1280 and a size of 307200
       bytes. */
    const int stride = width * 4, size = stride * height;
    const int fd = memfd_create("test-window", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, size) < 0) exit(1);
    uint32_t* pixels = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) exit(1);
    for (int i = 0; i < width * height; ++i) pixels[i] = colour;
    munmap(pixels, size);
    struct wl_shm_pool* pool = wl_shm_create_pool(shm, fd, size);
    struct wl_buffer* buffer =
        wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    wl_buffer_add_listener(buffer, &buffer_listener, NULL);
    /* The buffer keeps the pool's memory alive, and libwayland duplicated the descriptor when the
       pool was requested, so both can go before the compositor reads the pixels. */
    wl_shm_pool_destroy(pool);
    close(fd);
    wl_surface_attach(surface, buffer, 0, 0);
    wl_surface_damage(surface, 0, 0, width, height);
    wl_surface_commit(surface);
}

/* Only records the proposal, because xdg-shell closes a configure sequence with the xdg_surface
   event, and the size is applied there. */
static void on_toplevel_configure(void* data, struct xdg_toplevel* toplevel, int32_t w, int32_t h,
                                  struct wl_array* states) {
    (void)data, (void)toplevel, (void)states;
    pending_width = w;
    pending_height = h;
}

static void on_toplevel_close(void* data, struct xdg_toplevel* toplevel) {
    (void)data, (void)toplevel;
    exit(0);
}

/* The two null entries belong to events added in later xdg-shell versions; binding xdg_wm_base at
   version 1 keeps them from being sent. */
static const struct xdg_toplevel_listener toplevel_listener = {on_toplevel_configure,
                                                               on_toplevel_close, NULL, NULL};

static void on_surface_configure(void* data, struct xdg_surface* xdg, uint32_t serial) {
    (void)data;
    /* The acknowledgement has to precede the commit in draw, which ties that frame to this
       configure. */
    xdg_surface_ack_configure(xdg, serial);
    /* Zero leaves the choice to the client, so that dimension stays as it was: a proposal of 640x0
       on a 320x240 window gives 640x240. */
    if (pending_width > 0) width = pending_width;
    if (pending_height > 0) height = pending_height;
    draw();
    if (!drawn++) {
        printf("ready\n");
        /* Standard output is fully buffered on a pipe or file, so without the flush a waiting test
           would not see the line while the window lives. */
        fflush(stdout);
    }
}

static const struct xdg_surface_listener surface_listener = {on_surface_configure};

int main(int argc, char** argv) {
    /* The flag counts only as the second and last argument; a third argument or another word there
       leads to the usage message and status 2. */
    const int inhibit = argc == 3 && strcmp(argv[2], "--inhibit-idle") == 0;
    if (argc != 2 && !inhibit) {
        fprintf(stderr, "usage: test_window RRGGBB [--inhibit-idle]\n");
        return 2;
    }
    /* "ff8000" becomes 0x00ff8000, which is already an XRGB8888 pixel; that format ignores the top
       byte. */
    colour = (uint32_t)strtoul(argv[1], NULL, 16);
    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "test_window: no compositor\n");
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    wl_display_roundtrip(display);
    if (!compositor || !shm || !wm_base || (inhibit && !inhibit_manager)) {
        fprintf(stderr, "test_window: the compositor lacks a global it needs\n");
        return 1;
    }
    xdg_wm_base_add_listener(wm_base, &wm_base_listener, NULL);
    surface = wl_compositor_create_surface(compositor);
    if (inhibit) zwp_idle_inhibit_manager_v1_create_inhibitor(inhibit_manager, surface);
    struct xdg_surface* xdg = xdg_wm_base_get_xdg_surface(wm_base, surface);
    xdg_surface_add_listener(xdg, &surface_listener, NULL);
    struct xdg_toplevel* toplevel = xdg_surface_get_toplevel(xdg);
    xdg_toplevel_add_listener(toplevel, &toplevel_listener, NULL);
    xdg_toplevel_set_title(toplevel, "test window");
    /* This commit carries no buffer: it asks for the first configure, before which xdg-shell
       forbids attaching one. Drawing therefore starts in on_surface_configure. */
    wl_surface_commit(surface);
    /* From here the listeners do the work. The loop ends when the connection fails, and that
       counts as a normal end. */
    while (wl_display_dispatch(display) >= 0) {}
    return 0;
}
