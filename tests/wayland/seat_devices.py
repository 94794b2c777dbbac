#!/usr/bin/python3
"""Gives a headless sway's seat a pointer and a keyboard for as long as this process runs.

    seat_devices.py FIFO KEYMAP   (WAYLAND_DISPLAY and XDG_RUNTIME_DIR name the compositor)

A headless compositor has no input devices, so its seat offers the windows no pointer and
`swaymsg seat - cursor press button1` reaches nobody. This client makes one virtual pointer
(zwlr_virtual_pointer_manager_v1) and one virtual keyboard (zwp_virtual_keyboard_manager_v1),
both of which sway offers, and keeps them until it is ended; the test drives the cursor with
swaymsg. Lines written to FIFO:
  move DX DY   moves the pointer as a mouse would: swaymsg's `cursor move` only puts the cursor
               elsewhere, and a window that the compositor moves (a drag of its title) follows
               mouse motion only;
  key CODE     presses and releases the key of Linux input code CODE (KEY_B is 48), as a real
               keyboard sends it, with the XKB keymap KEYMAP (a real keyboard's, from xkbcomp).
               wtype cannot stand in: it makes a keymap of its own in which a key's code is
               wherever wtype put its symbol, not the code of the key on a keyboard.
It speaks the Wayland wire protocol itself (a few requests), as Debian ships no Python binding of
it. Prints "ready" once the devices exist.
"""
import os
import signal
import time
import socket
import struct
import sys


def string(text):
    data = text.encode() + b"\0"
    return struct.pack("<I", len(data)) + data + b"\0" * (-len(data) % 4)


class Connection:
    def __init__(self, path):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(path)
        self.buffer = b""

    def send(self, obj, opcode, payload=b"", fds=()):
        data = struct.pack("<II", obj, (8 + len(payload)) << 16 | opcode) + payload
        if fds:
            socket.send_fds(self.sock, [data], list(fds))
        else:
            self.sock.sendall(data)

    def events(self):
        while True:
            while len(self.buffer) >= 8:
                obj, word = struct.unpack_from("<II", self.buffer)
                size = word >> 16
                if len(self.buffer) < size:
                    break
                payload = self.buffer[8:size]
                self.buffer = self.buffer[size:]
                yield obj, word & 0xFFFF, payload
            chunk = self.sock.recv(65536)
            if not chunk:
                raise SystemExit("the compositor closed the connection")
            self.buffer += chunk


def main():
    display = os.environ.get("WAYLAND_DISPLAY", "wayland-0")
    path = display if display.startswith("/") else os.path.join(os.environ["XDG_RUNTIME_DIR"], display)
    c = Connection(path)
    # Objects are numbered in the order they are made, as the protocol requires.
    DISPLAY, REGISTRY, DONE, SEAT, MANAGER, POINTER, KBD_MANAGER, KEYBOARD, SYNCED = range(1, 10)
    c.send(DISPLAY, 1, struct.pack("<I", REGISTRY))  # wl_display.get_registry
    c.send(DISPLAY, 0, struct.pack("<I", DONE))      # wl_display.sync
    globals_ = {}
    for obj, opcode, payload in c.events():
        if obj == REGISTRY and opcode == 0:          # wl_registry.global
            name, length = struct.unpack_from("<II", payload)
            interface = payload[8:8 + length - 1].decode()
            globals_[interface] = name
        elif obj == DISPLAY and opcode == 0:         # wl_display.error
            raise SystemExit("wayland error")
        elif obj == DONE:
            break
    for needed in ("wl_seat", "zwlr_virtual_pointer_manager_v1", "zwp_virtual_keyboard_manager_v1"):
        if needed not in globals_:
            raise SystemExit(f"the compositor offers no {needed}")
    # wl_registry.bind(name, interface, version, new_id)
    c.send(REGISTRY, 0, struct.pack("<I", globals_["wl_seat"]) + string("wl_seat") +
           struct.pack("<II", 1, SEAT))
    c.send(REGISTRY, 0, struct.pack("<I", globals_["zwlr_virtual_pointer_manager_v1"]) +
           string("zwlr_virtual_pointer_manager_v1") + struct.pack("<II", 1, MANAGER))
    # zwlr_virtual_pointer_manager_v1.create_virtual_pointer(seat, new_id)
    c.send(MANAGER, 0, struct.pack("<II", SEAT, POINTER))
    c.send(REGISTRY, 0, struct.pack("<I", globals_["zwp_virtual_keyboard_manager_v1"]) +
           string("zwp_virtual_keyboard_manager_v1") + struct.pack("<II", 1, KBD_MANAGER))
    # zwp_virtual_keyboard_manager_v1.create_virtual_keyboard(seat, new_id), then its keymap
    # (format 1: XKB text, handed over as a file with its size, the final zero included).
    c.send(KBD_MANAGER, 0, struct.pack("<II", SEAT, KEYBOARD))
    with open(sys.argv[2], "rb") as f:
        keymap = f.read() + b"\0"
    fd = os.memfd_create("keymap")
    os.write(fd, keymap)
    c.send(KEYBOARD, 0, struct.pack("<II", 1, len(keymap)), fds=[fd])
    os.close(fd)
    c.send(DISPLAY, 0, struct.pack("<I", SYNCED))
    for obj, opcode, payload in c.events():
        if obj == DISPLAY and opcode == 0:
            _, code, length = struct.unpack_from("<III", payload)
            raise SystemExit(f"wayland error {code}: {payload[12:12 + length - 1].decode()}")
        if obj == SYNCED:
            break
    print("ready", flush=True)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    while True:  # the pointer lives with the connection
        with open(sys.argv[1]) as commands:
            for line in commands:
                words = line.split()
                if len(words) == 3 and words[0] == "move":
                    now = int(time.monotonic() * 1000) & 0xFFFFFFFF
                    dx, dy = (int(float(w) * 256) for w in words[1:])
                    c.send(POINTER, 0, struct.pack("<Iii", now, dx, dy))  # motion
                    c.send(POINTER, 4)                                    # frame
                elif len(words) == 2 and words[0] == "key":
                    for state in (1, 0):                                  # pressed, released
                        now = int(time.monotonic() * 1000) & 0xFFFFFFFF
                        c.send(KEYBOARD, 1, struct.pack("<III", now, int(words[1]), state))
                        time.sleep(0.05)


if __name__ == "__main__":
    main()
