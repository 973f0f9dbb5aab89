#!/usr/bin/python3
# Watches the screen of $DISPLAY for a program whose text cannot be observed from inside: prints
# "change <epoch ms> <share>" whenever a sampled frame differs from the one before in more than a
# small share of its pixels (a blinking text cursor does not count), and exits once nothing has
# changed for SETTLE seconds (first argument, default 3) after the first change.
import sys
import time

import gi

gi.require_version('Gdk', '3.0')
from gi.repository import Gdk, GdkPixbuf  # noqa: E402

settle = float(sys.argv[1]) if len(sys.argv) > 1 else 3.0
root = Gdk.get_default_root_window()
width, height = root.get_width(), root.get_height()
W, H = width // 4, height // 4


def frame():
    shot = Gdk.pixbuf_get_from_window(root, 0, 0, width, height)
    return shot.scale_simple(W, H, GdkPixbuf.InterpType.NEAREST).get_pixels()


previous = frame()
last_change = None
print('ready', flush=True)
while last_change is None or time.time() - last_change < settle:
    at = time.time()
    current = frame()
    if current != previous:
        differing = sum(1 for a, b in zip(current[::3], previous[::3]) if a != b)
        share = differing / (W * H)
        if share > 0.002:
            last_change = at
            print(f'change {at * 1000:.0f} {share:.4f}', flush=True)
    previous = current
    time.sleep(0.02)
