/* Start-up timing and harness readiness on an X server.
 *
 *   xmapwatch selection NAME TIMEOUT_MS
 *       exits 0 as soon as the selection NAME (e.g. _NET_SYSTEM_TRAY_S0) has an owner.
 *   xmapwatch run MIN_SIZE TIMEOUT_MS CMD [ARGS...]
 *       starts CMD and prints "PID n", then "MAPPED us window WxH" once a window of that
 *       process (by _NET_WM_PID) at least MIN_SIZE pixels wide and high is viewable, the
 *       time counted from just before the exec; or "TIMEOUT" / "EXITED status". It then
 *       stays as CMD's parent, passes SIGTERM and SIGINT on, and exits when CMD does.
 *   xmapwatch early MIN_SIZE TIMEOUT_MS KEEP_MS CMD [ARGS...]
 *       as run, then at KEEP_MS after the exec kills CMD and prints "RUSAGE user_us sys_us
 *       maxrss_kb": what its first KEEP_MS cost, every thread counted (ended ones too).
 *
 * Watching MapNotify events avoids the granularity of polling with xwininfo or xdotool. */
#define _GNU_SOURCE
#include <xcb/xcb.h>

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

/* The first mode polls a selection's owner until a deadline. The second selects events on the root
   window, forks the command and then loops over three things: queued X events, the child's exit
   and the deadline. Created windows go through track into a table, and check goes over that table
   after each event that may have changed a window. child_pid ties the parts together: check
   compares window owners with it and the signal handler sends to it. Times are monotonic
   microseconds, so a change of the wall clock can't shift a deadline or a result. */
static int64_t now_us(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000000 + ts.tv_nsec / 1000;
}

/* Passing 0 for only-if-exists makes the server create a missing atom, so a name no client has
   used yet can still be waited for. Without a reply the result is XCB_ATOM_NONE. */
static xcb_atom_t intern(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, (uint16_t)strlen(name), name), NULL);
    xcb_atom_t atom = r ? r->atom : XCB_ATOM_NONE;
    free(r);
    return atom;
}

/* The result becomes the exit status: 0 owned, 1 timed out, 2 no display. With a timeout of 0 the
   loop body is not entered and the result is 1. */
static int wait_selection(const char *name, int timeout_ms)
{
    xcb_connection_t *c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "xmapwatch: cannot open display\n");
        return 2;
    }
    xcb_atom_t atom = intern(c, name);
    int64_t end = now_us() + (int64_t)timeout_ms * 1000;
    while (now_us() < end) {
        xcb_get_selection_owner_reply_t *r =
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom), NULL);
        int owned = r && r->owner != XCB_WINDOW_NONE;
        free(r);
        if (owned) {
            xcb_disconnect(c);
            return 0;
        }
        /* Each look is a round trip to the server; the 10 ms pause keeps the loop from spinning
           and bounds how late an owner is noticed. */
        usleep(10000);
    }
    xcb_disconnect(c);
    return 1;
}

static pid_t child_pid = -1;

static void forward(int sig)
{
    /* kill with 0 or -1 would signal a whole process group or every process it may reach, hence
       the test for a real pid. */
    if (child_pid > 0)
        kill(child_pid, sig);
}

#define MAX_TRACKED 4096
static xcb_window_t tracked[MAX_TRACKED];
static int tracked_pid_ok[MAX_TRACKED]; /* -1 unknown, 0 other process, 1 ours */
static int ntracked;

/* The root's mask reports only its direct children. Once a window manager reparents a window into
   a frame, its events would be lost, so the window's own structure events are selected too. */
static void track(xcb_connection_t *c, xcb_window_t w)
{
    for (int i = 0; i < ntracked; ++i)
        if (tracked[i] == w)
            return;
    if (ntracked == MAX_TRACKED)
        return;
    uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, w, XCB_CW_EVENT_MASK, &mask);
    tracked[ntracked] = w;
    tracked_pid_ok[ntracked] = -1;
    ++ntracked;
}

/* 1 when window i is ours, viewable and big enough. */
static int check(xcb_connection_t *c, int i, xcb_atom_t pid_atom, int min_size, int *w_out,
                 int *h_out)
{
    xcb_window_t w = tracked[i];
    if (tracked_pid_ok[i] == 0)
        return 0;
    if (tracked_pid_ok[i] == -1) {
        xcb_get_property_reply_t *p = xcb_get_property_reply(
            c, xcb_get_property(c, 0, w, pid_atom, XCB_ATOM_CARDINAL, 0, 1), NULL);
        if (!p)
            return 0;
        /* The length is in bytes, so 4 is one 32-bit cardinal. A property not set yet has length 0
           and leaves the state at -1, while a foreign pid settles it at 0 and spares later round
           trips. */
        if (xcb_get_property_value_length(p) >= 4) {
            uint32_t pid = *(uint32_t *)xcb_get_property_value(p);
            tracked_pid_ok[i] = (pid_t)pid == child_pid ? 1 : 0;
        }
        free(p);
        if (tracked_pid_ok[i] != 1)
            return 0; /* the property may come later: looked at again at the next map */
    }
    xcb_get_window_attributes_reply_t *a =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), NULL);
    if (!a)
        return 0;
    /* Viewable means that the ancestors are mapped as well, so a window inside a still unmapped
       frame doesn't count. Override-redirect windows, such as menus and tooltips, are left out. */
    int viewable = a->map_state == XCB_MAP_STATE_VIEWABLE && !a->override_redirect;
    free(a);
    if (!viewable)
        return 0;
    xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), NULL);
    if (!g)
        return 0;
    int ok = g->width >= min_size && g->height >= min_size;
    *w_out = g->width;
    *h_out = g->height;
    free(g);
    return ok;
}

static int run(int min_size, int timeout_ms, int keep_ms, char **argv)
{
    xcb_connection_t *c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "xmapwatch: cannot open display\n");
        return 2;
    }
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_atom_t pid_atom = intern(c, "_NET_WM_PID");
    uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_void_cookie_t ck =
        xcb_change_window_attributes_checked(c, screen->root, XCB_CW_EVENT_MASK, &mask);
    free(xcb_request_check(c, ck));

    int64_t t0 = now_us();
    child_pid = fork();
    if (child_pid < 0) {
        perror("fork");
        return 2;
    }
    if (child_pid == 0) {
        close(xcb_get_file_descriptor(c));
        execvp(argv[0], argv);
        perror("exec");
        _exit(127);
    }
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = forward;
    sigaction(SIGTERM, &sa, NULL);
    sigaction(SIGINT, &sa, NULL);
    printf("PID %d\n", (int)child_pid);
    fflush(stdout);

    int fd = xcb_get_file_descriptor(c);
    int64_t end = t0 + (int64_t)timeout_ms * 1000;
    int done = 0;
    int status = 0;
    while (!done) {
        xcb_generic_event_t *ev;
        while (!done && (ev = xcb_poll_for_event(c))) {
            int type = ev->response_type & ~0x80;
            int recheck = 0;
            if (type == XCB_CREATE_NOTIFY) {
                xcb_create_notify_event_t *e = (xcb_create_notify_event_t *)ev;
                if (!e->override_redirect)
                    track(c, e->window);
                recheck = 1;
            } else if (type == XCB_MAP_NOTIFY || type == XCB_REPARENT_NOTIFY ||
                       type == XCB_CONFIGURE_NOTIFY) {
                recheck = 1;
            }
            free(ev);
            if (!recheck)
                continue;
            int64_t t = now_us();
            for (int i = 0; i < ntracked; ++i) {
                int w = 0, h = 0;
                if (check(c, i, pid_atom, min_size, &w, &h)) {
                    printf("MAPPED %lld 0x%x %dx%d\n", (long long)(t - t0), tracked[i], w, h);
                    fflush(stdout);
                    done = 1;
                    break;
                }
            }
        }
        if (done)
            break;
        if (xcb_connection_has_error(c)) {
            printf("XERROR\n");
            break;
        }
        pid_t r = waitpid(child_pid, &status, WNOHANG);
        if (r == child_pid) {
            printf("EXITED %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
            fflush(stdout);
            xcb_disconnect(c);
            return 1;
        }
        int64_t left = end - now_us();
        if (left <= 0) {
            printf("TIMEOUT\n");
            break;
        }
        struct pollfd pfd = {fd, POLLIN, 0};
        poll(&pfd, 1, (int)(left / 1000 < 50 ? left / 1000 + 1 : 50));
    }
    fflush(stdout);
    xcb_disconnect(c);
    if (keep_ms > 0) {
        int64_t left = t0 + (int64_t)keep_ms * 1000 - now_us();
        if (left > 0)
            usleep((useconds_t)left);
        kill(child_pid, SIGKILL);
        struct rusage ru;
        while (wait4(child_pid, &status, 0, &ru) < 0 && errno == EINTR) {
        }
        printf("RUSAGE %lld %lld %ld\n",
               (long long)ru.ru_utime.tv_sec * 1000000 + ru.ru_utime.tv_usec,
               (long long)ru.ru_stime.tv_sec * 1000000 + ru.ru_stime.tv_usec, ru.ru_maxrss);
        fflush(stdout);
        return 0;
    }
    while (waitpid(child_pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int main(int argc, char **argv)
{
    if (argc >= 4 && strcmp(argv[1], "selection") == 0)
        return wait_selection(argv[2], atoi(argv[3]));
    if (argc >= 5 && strcmp(argv[1], "run") == 0)
        return run(atoi(argv[2]), atoi(argv[3]), 0, argv + 4);
    if (argc >= 6 && strcmp(argv[1], "early") == 0)
        return run(atoi(argv[2]), atoi(argv[3]), atoi(argv[4]), argv + 5);
    fprintf(stderr, "usage: xmapwatch selection NAME TIMEOUT_MS\n"
                    "       xmapwatch run MIN_SIZE TIMEOUT_MS CMD [ARGS...]\n"
                    "       xmapwatch early MIN_SIZE TIMEOUT_MS KEEP_MS CMD [ARGS...]\n");
    return 2;
}
