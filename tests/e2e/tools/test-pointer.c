/* A pointer for a compositor without input devices: reads commands on stdin and sends them
 * through the wlroots virtual-pointer protocol, answering "ok" once the compositor has handled
 * each one (a round trip), so that a test can wait for its input to have arrived.
 *
 *   test-pointer WIDTH HEIGHT      (the extent that absolute positions are measured in)
 *   move X Y | at X Y | by DX DY | down BUTTON | up BUTTON     BUTTON: 1 left, 2 middle, 3 right
 *
 * move puts the pointer on the middle of pixel X, Y; at puts it on the pixel's corner, where
 * whole relative steps keep it, so that no client rounds a fraction of it either way.
 */
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <wayland-client.h>

static struct zwlr_virtual_pointer_manager_v1 *manager;
static struct wl_seat *seat;

static void global(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                   uint32_t version)
{
    (void)data;
    (void)version;
    if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        manager = wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
    else if (strcmp(interface, wl_seat_interface.name) == 0 && !seat)
        seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
}

static void global_remove(void *data, struct wl_registry *registry, uint32_t name)
{
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registry_listener = {global, global_remove};

static uint32_t now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint32_t)(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}

static uint32_t linux_button(int button)
{
    switch (button) {
    case 1:
        return 0x110; /* BTN_LEFT */
    case 2:
        return 0x112; /* BTN_MIDDLE */
    case 3:
        return 0x111; /* BTN_RIGHT */
    default:
        return 0;
    }
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s WIDTH HEIGHT\n", argv[0]);
        return 2;
    }
    const uint32_t width = (uint32_t)atoi(argv[1]), height = (uint32_t)atoi(argv[2]);
    struct wl_display *display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "test-pointer: cannot connect to the compositor\n");
        return 1;
    }
    struct wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    wl_display_roundtrip(display);
    if (!manager) {
        fprintf(stderr, "test-pointer: the compositor has no virtual pointers\n");
        return 1;
    }
    struct zwlr_virtual_pointer_v1 *pointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, seat);
    wl_display_roundtrip(display);
    printf("ready\n");
    fflush(stdout);

    char line[128];
    while (fgets(line, sizeof line, stdin)) {
        int a = 0, b = 0;
        char word[16];
        if (sscanf(line, "%15s %d %d", word, &a, &b) < 1)
            continue;
        if (strcmp(word, "move") == 0) {
            /* The middle of the pixel: a / width times the layout's width can come out a
               hair below a, which the compositor then floors to the pixel before. */
            zwlr_virtual_pointer_v1_motion_absolute(pointer, now_ms(), 2 * (uint32_t)a + 1,
                                                    2 * (uint32_t)b + 1, 2 * width, 2 * height);
        } else if (strcmp(word, "at") == 0) {
            /* The middle, then half a pixel back: exactly on the corner. */
            zwlr_virtual_pointer_v1_motion_absolute(pointer, now_ms(), 2 * (uint32_t)a + 1,
                                                    2 * (uint32_t)b + 1, 2 * width, 2 * height);
            zwlr_virtual_pointer_v1_frame(pointer);
            zwlr_virtual_pointer_v1_motion(pointer, now_ms(), wl_fixed_from_double(-0.5),
                                           wl_fixed_from_double(-0.5));
        } else if (strcmp(word, "by") == 0) {
            /* Relative steps keep the fraction of the place exactly: the compositor's
               differences of places come out whole. */
            zwlr_virtual_pointer_v1_motion(pointer, now_ms(), wl_fixed_from_int(a),
                                           wl_fixed_from_int(b));
        } else if (strcmp(word, "down") == 0 || strcmp(word, "up") == 0) {
            zwlr_virtual_pointer_v1_button(pointer, now_ms(), linux_button(a),
                                           strcmp(word, "down") == 0 ? 1 : 0);
        } else {
            printf("error unknown command\n");
            fflush(stdout);
            continue;
        }
        zwlr_virtual_pointer_v1_frame(pointer);
        if (wl_display_roundtrip(display) < 0) {
            printf("error lost the compositor\n");
            return 1;
        }
        printf("ok\n");
        fflush(stdout);
    }
    wl_display_disconnect(display);
    return 0;
}
