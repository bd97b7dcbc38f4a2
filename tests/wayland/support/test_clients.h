/* Wayland clients the tests drive from their own process: a virtual pointer on the
 * compositor's seat (zwlr_virtual_pointer_v1), which is how input reaches clients of a
 * compositor with no devices. Plain C, for any test program. */
#ifndef VORTIGRID_TESTS_WAYLAND_TEST_CLIENTS_H
#define VORTIGRID_TESTS_WAYLAND_TEST_CLIENTS_H

#ifdef __cplusplus
extern "C" {
#endif

struct virtual_pointer;

/* Connects to WAYLAND_DISPLAY and makes the pointer; NULL when the compositor offers none. */
struct virtual_pointer* virtual_pointer_open(void);
/* A relative move, as a mouse makes it; returns once the compositor has handled it. */
int virtual_pointer_move(struct virtual_pointer* pointer, double dx, double dy);
/* The left button pressed and released. */
int virtual_pointer_click(struct virtual_pointer* pointer);
/* One notch of the wheel, down. */
int virtual_pointer_scroll(struct virtual_pointer* pointer);
void virtual_pointer_close(struct virtual_pointer* pointer);

#ifdef __cplusplus
}
#endif

#endif
