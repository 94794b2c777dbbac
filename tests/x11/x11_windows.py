#!/usr/bin/python3
# Test windows for the focus-following test, without a window manager:
#   x11_windows.py FIFO CLASS...   maps one window per WM_CLASS class (instance = lower case),
#                                  prints their ids one a line, then reads commands from FIFO:
#     activate N [SECONDS M ...]   names window N (0-based) in the root window's
#                                  _NET_ACTIVE_WINDOW, as a window manager does when it gives it
#                                  the focus; then, after SECONDS, window M, and so on (timed here,
#                                  not by the shell, so a loaded machine does not stretch a focus)
import sys
import time

from Xlib import X, Xatom, display

d = display.Display()
root = d.screen().root
active = d.intern_atom("_NET_ACTIVE_WINDOW")
windows = []
for cls in sys.argv[2:]:
    w = root.create_window(0, 0, 100, 100, 0, X.CopyFromParent)
    w.set_wm_class(cls.lower(), cls)
    w.change_property(d.intern_atom("_NET_WM_NAME"), d.intern_atom("UTF8_STRING"), 8,
                      ("%s window" % cls).encode())
    w.map()
    windows.append(w)
d.sync()
for w in windows:
    print(w.id, flush=True)


def activate(n):
    root.change_property(active, Xatom.WINDOW, 32, [windows[n].id])
    d.sync()


while True:
    with open(sys.argv[1]) as fifo:
        for line in fifo:
            words = line.split()
            if not words or words[0] != "activate":
                continue
            activate(int(words[1]))
            rest = words[2:]
            while len(rest) >= 2:
                time.sleep(float(rest[0]))
                activate(int(rest[1]))
                rest = rest[2:]
