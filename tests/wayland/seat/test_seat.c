/* A seat for the Wayland tests: weston's headless backend has none, so no
 * client on it ever sees a pointer or a keyboard. Loaded into weston 10 with
 * --modules=/path/to/tovren-test-seat.so, this module adds a seat with a
 * pointer and a keyboard, and listens on the Unix stream socket
 * $XDG_RUNTIME_DIR/$WAYLAND_DISPLAY-seat (WAYLAND_DISPLAY-seat itself when that
 * is an absolute path) for line commands, each answered with "ok\n" once
 * carried out, or "error <why>\n":
 *   ping                 nothing (tells the client the seat is there)
 *   motion X Y           the pointer to X, Y (output coordinates)
 *   button CODE 1|0      a button (linux input code, BTN_LEFT 0x110...) down or up
 *   wheel N              N wheel steps (positive: down), 10 units of axis each
 *   key CODE 1|0         a key (evdev code, KEY_A 30...) down or up
 *   park                 the pointer to the first output's lower right corner
 * Each pointer command ends with a pointer frame. One client at a time: a new
 * connection replaces the one before.
 * Where the pointer is, weston draws the cursor that the client under it set
 * (weston-desktop-shell's background sets one), and screenshots show it: the
 * pointer starts parked, where the cursor keeps to a few pixels of the corner. */

#define _GNU_SOURCE /* accept4 */

#include <errno.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <linux/input-event-codes.h>

#include <libweston/libweston.h>
#include <weston/weston.h>

/* libweston 10 exports these to its backends without installing the header
 * that declares them (libweston/backend.h and libweston-internal.h of weston
 * 10.0); the prototypes are theirs. */
void weston_seat_init(struct weston_seat *seat, struct weston_compositor *ec, const char *seat_name);
void weston_seat_release(struct weston_seat *seat);
int weston_seat_init_pointer(struct weston_seat *seat);
int weston_seat_init_keyboard(struct weston_seat *seat, struct xkb_keymap *keymap);
void notify_motion_absolute(struct weston_seat *seat, const struct timespec *time, double x, double y);
void notify_button(struct weston_seat *seat, const struct timespec *time, int32_t button,
		   enum wl_pointer_button_state state);
void notify_axis(struct weston_seat *seat, const struct timespec *time, struct weston_pointer_axis_event *event);
void notify_axis_source(struct weston_seat *seat, uint32_t source);
void notify_key(struct weston_seat *seat, const struct timespec *time, uint32_t key,
		enum wl_keyboard_key_state state, enum weston_key_state_update update_state);
void notify_pointer_frame(struct weston_seat *seat);

struct test_seat {
	struct weston_compositor *compositor;
	struct weston_seat seat;
	struct wl_listener destroy_listener;
	char path[sizeof(((struct sockaddr_un *)0)->sun_path)];
	int listen_fd;
	struct wl_event_source *listen_source;
	int client_fd;
	struct wl_event_source *client_source;
	struct wl_event_source *park_source;
	char line[256];
	size_t line_len;
	/* Buttons down, BTN_LEFT + n in bit n: weston counts presses and
	 * releases, and a release of a button that is up would upset it. */
	unsigned buttons;
};

static void drop_client(struct test_seat *ts)
{
	if (ts->client_source)
		wl_event_source_remove(ts->client_source);
	if (ts->client_fd >= 0)
		close(ts->client_fd);
	ts->client_source = NULL;
	ts->client_fd = -1;
	ts->line_len = 0;
}

static void park_pointer(struct test_seat *ts)
{
	struct weston_output *output;
	struct timespec now;

	if (wl_list_empty(&ts->compositor->output_list))
		return;
	output = wl_container_of(ts->compositor->output_list.next, output, link);
	weston_compositor_get_time(&now);
	notify_motion_absolute(&ts->seat, &now, output->x + output->width - 1, output->y + output->height - 1);
	notify_pointer_frame(&ts->seat);
}

/* Once the compositor runs: it makes its outputs after loading the modules. */
static void on_first_idle(void *data)
{
	struct test_seat *ts = data;

	ts->park_source = NULL;
	park_pointer(ts);
}

/* Carries out one command; NULL when it was, else why not. */
static const char *run_command(struct test_seat *ts, const char *line)
{
	struct weston_seat *seat = &ts->seat;
	struct timespec now;
	char verb[16];
	double x, y;
	int code, down, steps;

	weston_compositor_get_time(&now);
	if (sscanf(line, "%15s", verb) != 1)
		return "empty command";
	if (strcmp(verb, "ping") == 0)
		return NULL;
	if (strcmp(verb, "park") == 0) {
		if (wl_list_empty(&ts->compositor->output_list))
			return "no output";
		park_pointer(ts);
		return NULL;
	}
	if (strcmp(verb, "motion") == 0) {
		if (sscanf(line, "%*s %lf %lf", &x, &y) != 2)
			return "usage: motion X Y";
		notify_motion_absolute(seat, &now, x, y);
		notify_pointer_frame(seat);
		return NULL;
	}
	if (strcmp(verb, "button") == 0) {
		if (sscanf(line, "%*s %i %i", &code, &down) != 2 || (down != 0 && down != 1))
			return "usage: button CODE 1|0";
		if (code < BTN_LEFT || code > BTN_TASK)
			return "button code out of BTN_LEFT..BTN_TASK";
		unsigned bit = 1u << (code - BTN_LEFT);
		if (down ? (ts->buttons & bit) != 0 : (ts->buttons & bit) == 0)
			return down ? "button is down already" : "button is not down";
		ts->buttons ^= bit;
		notify_button(seat, &now, code,
			      down ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
		notify_pointer_frame(seat);
		return NULL;
	}
	if (strcmp(verb, "wheel") == 0) {
		if (sscanf(line, "%*s %i", &steps) != 1 || steps == 0)
			return "usage: wheel N (N not 0)";
		struct weston_pointer_axis_event axis = {
			.axis = WL_POINTER_AXIS_VERTICAL_SCROLL,
			.value = 10.0 * steps,
			.has_discrete = true,
			.discrete = steps,
		};
		notify_axis_source(seat, WL_POINTER_AXIS_SOURCE_WHEEL);
		notify_axis(seat, &now, &axis);
		notify_pointer_frame(seat);
		return NULL;
	}
	if (strcmp(verb, "key") == 0) {
		if (sscanf(line, "%*s %i %i", &code, &down) != 2 || (down != 0 && down != 1) || code <= 0 ||
		    code > KEY_MAX)
			return "usage: key CODE 1|0";
		notify_key(seat, &now, (uint32_t)code,
			   down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED,
			   STATE_UPDATE_AUTOMATIC);
		return NULL;
	}
	return "unknown command";
}

static void reply(struct test_seat *ts, const char *error)
{
	char text[160];
	int len = error ? snprintf(text, sizeof text, "error %s\n", error) : snprintf(text, sizeof text, "ok\n");
	/* A few bytes to a socket whose client waits for them: it takes them
	 * all, or the client is gone. */
	if (send(ts->client_fd, text, (size_t)len, MSG_NOSIGNAL) != len)
		drop_client(ts);
}

static int on_client_data(int fd, uint32_t mask, void *data)
{
	struct test_seat *ts = data;
	ssize_t got;

	if (mask & (WL_EVENT_HANGUP | WL_EVENT_ERROR) && !(mask & WL_EVENT_READABLE)) {
		drop_client(ts);
		return 0;
	}
	got = read(fd, ts->line + ts->line_len, sizeof ts->line - 1 - ts->line_len);
	if (got <= 0) {
		if (got < 0 && (errno == EAGAIN || errno == EINTR))
			return 0;
		drop_client(ts);
		return 0;
	}
	ts->line_len += (size_t)got;
	for (;;) {
		char *end = memchr(ts->line, '\n', ts->line_len);
		if (!end) {
			if (ts->line_len == sizeof ts->line - 1) {
				reply(ts, "line too long");
				drop_client(ts);
			}
			return 0;
		}
		*end = '\0';
		reply(ts, run_command(ts, ts->line));
		if (ts->client_fd < 0)
			return 0;
		ts->line_len -= (size_t)(end + 1 - ts->line);
		memmove(ts->line, end + 1, ts->line_len);
	}
}

static int on_connection(int fd, uint32_t mask, void *data)
{
	struct test_seat *ts = data;
	struct wl_event_loop *loop = wl_display_get_event_loop(ts->compositor->wl_display);
	int client = accept4(fd, NULL, NULL, SOCK_CLOEXEC);

	(void)mask;
	if (client < 0)
		return 0;
	drop_client(ts);
	ts->client_fd = client;
	ts->client_source = wl_event_loop_add_fd(loop, client, WL_EVENT_READABLE, on_client_data, ts);
	if (!ts->client_source)
		drop_client(ts);
	return 0;
}

static void on_compositor_destroy(struct wl_listener *listener, void *data)
{
	struct test_seat *ts = wl_container_of(listener, ts, destroy_listener);

	(void)data;
	drop_client(ts);
	if (ts->park_source)
		wl_event_source_remove(ts->park_source);
	wl_event_source_remove(ts->listen_source);
	close(ts->listen_fd);
	unlink(ts->path);
	wl_list_remove(&ts->destroy_listener.link);
	weston_seat_release(&ts->seat);
	free(ts);
}

/* The socket's path: beside the compositor's own, as the client derives it. */
static bool seat_socket_path(char *path, size_t size)
{
	const char *display = getenv("WAYLAND_DISPLAY");
	const char *runtime = getenv("XDG_RUNTIME_DIR");
	int len;

	if (!display || !*display)
		return false;
	if (display[0] == '/')
		len = snprintf(path, size, "%s-seat", display);
	else if (runtime && *runtime)
		len = snprintf(path, size, "%s/%s-seat", runtime, display);
	else
		return false;
	return len > 0 && (size_t)len < size;
}

WL_EXPORT int wet_module_init(struct weston_compositor *compositor, int *argc, char *argv[])
{
	struct wl_event_loop *loop = wl_display_get_event_loop(compositor->wl_display);
	struct sockaddr_un addr = {.sun_family = AF_UNIX};
	struct test_seat *ts;

	(void)argc;
	(void)argv;
	ts = calloc(1, sizeof *ts);
	if (!ts)
		return -1;
	ts->compositor = compositor;
	ts->client_fd = -1;
	if (!seat_socket_path(ts->path, sizeof ts->path)) {
		weston_log("test seat: no socket path (WAYLAND_DISPLAY, XDG_RUNTIME_DIR)\n");
		free(ts);
		return -1;
	}
	memcpy(addr.sun_path, ts->path, sizeof ts->path);
	unlink(ts->path);
	ts->listen_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (ts->listen_fd < 0 || bind(ts->listen_fd, (struct sockaddr *)&addr, sizeof addr) < 0 ||
	    listen(ts->listen_fd, 4) < 0) {
		weston_log("test seat: cannot listen on %s: %s\n", ts->path, strerror(errno));
		if (ts->listen_fd >= 0)
			close(ts->listen_fd);
		free(ts);
		return -1;
	}
	ts->listen_source = wl_event_loop_add_fd(loop, ts->listen_fd, WL_EVENT_READABLE, on_connection, ts);
	if (!ts->listen_source) {
		close(ts->listen_fd);
		unlink(ts->path);
		free(ts);
		return -1;
	}

	weston_seat_init(&ts->seat, compositor, "default");
	weston_seat_init_pointer(&ts->seat);
	if (weston_seat_init_keyboard(&ts->seat, NULL) < 0)
		weston_log("test seat: no keyboard (the keymap failed)\n");
	ts->park_source = wl_event_loop_add_idle(loop, on_first_idle, ts);
	ts->destroy_listener.notify = on_compositor_destroy;
	wl_signal_add(&compositor->destroy_signal, &ts->destroy_listener);
	weston_log("test seat: listening on %s\n", ts->path);
	return 0;
}
