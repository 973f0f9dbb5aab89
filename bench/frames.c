/*
 * The screen watcher every timing of bench/ ends on: watches the whole screen of $DISPLAY through
 * the X damage extension, and after each drawing compares the screen with the last picture taken.
 * When more than MIN pixels differ (first argument, default 200; a text cursor's blink is fewer)
 * it prints "change <epoch ms> <pixels> <x> <y> <width> <height>", the time the picture that
 * holds the drawing was taken and the box around the changed pixels. Key and button presses, whichever window gets
 * them, print "key <epoch ms>" and "button <epoch ms>" as the server delivers them, so a timing
 * can start at the input the program sees. Prints "ready" once the first picture is taken; runs
 * until killed.
 *   cc -O2 frames.c $(pkg-config --cflags --libs x11 xext xdamage xi) -o frames
 */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xdamage.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static XImage *shared_image(Display *dpy, Window root, XShmSegmentInfo *info, int width, int height) {
  XWindowAttributes attrs;
  XGetWindowAttributes(dpy, root, &attrs);
  XImage *image = XShmCreateImage(dpy, attrs.visual, attrs.depth, ZPixmap, NULL, info, width, height);
  info->shmid = shmget(IPC_PRIVATE, image->bytes_per_line * image->height, IPC_CREAT | 0600);
  info->shmaddr = image->data = shmat(info->shmid, NULL, 0);
  info->readOnly = False;
  XShmAttach(dpy, info);
  XSync(dpy, False);
  shmctl(info->shmid, IPC_RMID, NULL);
  return image;
}

int main(int argc, char **argv) {
  const long min_pixels = argc > 1 ? atol(argv[1]) : 200;
  Display *dpy = XOpenDisplay(NULL);
  if (!dpy) {
    fprintf(stderr, "frames: no display\n");
    return 1;
  }
  int damage_event, damage_error;
  if (!XDamageQueryExtension(dpy, &damage_event, &damage_error) || !XShmQueryExtension(dpy)) {
    fprintf(stderr, "frames: the display lacks the damage or shared memory extension\n");
    return 1;
  }
  Window root = DefaultRootWindow(dpy);
  const int width = DisplayWidth(dpy, DefaultScreen(dpy));
  const int height = DisplayHeight(dpy, DefaultScreen(dpy));
  XShmSegmentInfo info[2];
  XImage *shots[2] = {shared_image(dpy, root, &info[0], width, height), shared_image(dpy, root, &info[1], width, height)};
  int last = 0;
  Damage damage = XDamageCreate(dpy, root, XDamageReportNonEmpty);
  int xi_opcode = -1, xi_event, xi_error, major = 2, minor = 0;
  if (XQueryExtension(dpy, "XInputExtension", &xi_opcode, &xi_event, &xi_error) && XIQueryVersion(dpy, &major, &minor) == Success) {
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {0};
    XIEventMask mask = {XIAllMasterDevices, sizeof bits, bits};
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawButtonPress);
    XISelectEvents(dpy, root, &mask, 1);
  }
  XShmGetImage(dpy, root, shots[last], 0, 0, AllPlanes);
  printf("ready\n");
  fflush(stdout);
  for (;;) {
    XEvent event;
    XNextEvent(dpy, &event);
    if (event.type == GenericEvent && event.xcookie.extension == xi_opcode) {
      printf("%s %.1f\n", event.xcookie.evtype == XI_RawKeyPress ? "key" : "button", now_ms());
      fflush(stdout);
      continue;
    }
    if (event.type != damage_event + XDamageNotify) continue;
    // The damage reports only when it turns from empty to not: a report that comes while the
    // last one is handled means more was drawn since the subtraction, so the picture is taken
    // again; dropping it would leave the watcher deaf for good.
    int again;
    do {
      again = 0;
      // Takes what was drawn up to here; drawing after the picture reports again. Input that came
      // meanwhile is still told.
      XDamageSubtract(dpy, damage, None, None);
      while (XPending(dpy)) {
        XNextEvent(dpy, &event);
        if (event.type == GenericEvent && event.xcookie.extension == xi_opcode)
          printf("%s %.1f\n", event.xcookie.evtype == XI_RawKeyPress ? "key" : "button", now_ms());
        else if (event.type == damage_event + XDamageNotify)
          again = 1;
      }
      // Stamped as the picture is taken, not at the damage report: on a busy machine more can be
      // drawn in between, and that drawing must not be dated before it happened.
      const double at = now_ms();
      const int next = 1 - last;
      XShmGetImage(dpy, root, shots[next], 0, 0, AllPlanes);
      long changed = 0;
      int x0 = width, y0 = height, x1 = -1, y1 = -1;
      for (int y = 0; y < height; ++y) {
        const uint32_t *a = (const uint32_t *)(shots[last]->data + (long)y * shots[last]->bytes_per_line);
        const uint32_t *b = (const uint32_t *)(shots[next]->data + (long)y * shots[next]->bytes_per_line);
        if (memcmp(a, b, (size_t)width * 4) == 0) continue;
        for (int x = 0; x < width; ++x) {
          if ((a[x] & 0xffffff) == (b[x] & 0xffffff)) continue;
          ++changed;
          if (x < x0) x0 = x;
          if (x > x1) x1 = x;
          if (y < y0) y0 = y;
          y1 = y;
        }
      }
      if (changed < min_pixels) continue;  // too small to count: the old picture stays the reference
      last = next;
      printf("change %.1f %ld %d %d %d %d\n", at, changed, x0, y0, x1 - x0 + 1, y1 - y0 + 1);
      fflush(stdout);
    } while (again);
  }
}
