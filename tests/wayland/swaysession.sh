# A private headless Wayland session (sway) for scripts that run the desktop program from outside
# (sourced by tests/wayland/desktop_sway.sh, tests/tray/sni_tray.sh and bench/desktop.sh):
#   swaysession_start NAME [WIDTHxHEIGHT] [SCALE]
#       a scratch folder ($scratch, /tmp/NAME-XXXXXX), a trap that stops every process in $pids
#       and removes the scratch folder, sway with one headless output, and private HOME and XDG
#       folders. sway refuses to run as root: when the script runs as root, sway and every
#       client run as nobody; $as_user is the command prefix for that (empty otherwise) and the
#       scratch folders belong to that user. Exports SWAYSOCK, WAYLAND_DISPLAY, XDG_RUNTIME_DIR
#       (the compositor's, which the clients share), QT_QPA_PLATFORM=wayland. The seat gets a
#       pointer and a keyboard (tests/wayland/seat_devices.py; a headless sway has no input
#       device), so that `swaymsg seat - cursor ...` clicks reach the windows. False when sway
#       does not come up.
#   sway_pointer_move DX DY       moves the pointer as a mouse does (a drag that the compositor
#                                 carries out follows only that, not swaymsg's cursor moves)
#   sway_key CODE                 presses and releases the key of Linux input code CODE on a
#                                 keyboard with the US layout
#   swaysession_require TOOL...   exits 77 (skipped) unless sway, swaymsg, setpriv, every TOOL and
#                                 Qt's Wayland plugin are installed
#   swaysession_poll CMD...       runs CMD every 0.05 s until it succeeds or a 30 s guard passes
#   sway_window NAME [BESIDES]    the sway tree's node id of the mapped window titled NAME (other
#                                 than node BESIDES)
#   sway_rect ID                  "x y width height" of the node ID's window, in layout pixels
#   sway_border ID                who draws node ID's frame: normal, pixel, none (sway) or csd

swaysession_require() {
  local tool
  for tool in sway swaymsg setpriv "$@"; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
  done
  ls /usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so >/dev/null 2>&1 ||
    { echo "SKIP: Qt's Wayland plugin (qt6-wayland) is not installed"; exit 77; }
}

swaysession_poll() {
  local _
  for _ in $(seq 600); do "$@" >/dev/null 2>&1 && return 0; sleep 0.05; done
  return 1
}

swaysession_cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$scratch"
}

swaysession_start() {
  local size=${2:-1600x1000} scale=${3:-1}
  scratch=$(mktemp -d "/tmp/$1-XXXXXX")
  pids=()
  as_user=()
  trap swaysession_cleanup EXIT
  chmod 755 "$scratch"
  mkdir -p "$scratch/run" "$scratch/home" "$scratch/data" "$scratch/config"
  if [ "$(id -u)" -eq 0 ]; then
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    chown nobody:nogroup "$scratch/run" "$scratch/home" "$scratch/data" "$scratch/config"
  fi
  chmod 700 "$scratch/run"
  printf 'output HEADLESS-1 resolution %s scale %s\nxwayland disable\ndefault_border none\n' \
    "$size" "$scale" >"$scratch/sway.conf"
  chmod 644 "$scratch/sway.conf"
  export HOME=$scratch/home XDG_RUNTIME_DIR=$scratch/run XDG_DATA_HOME=$scratch/data \
         XDG_CONFIG_HOME=$scratch/config LANG=en_US.UTF-8 LC_ALL= LC_MESSAGES= \
         WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1
  unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM DBUS_SESSION_BUS_ADDRESS SWAYSOCK
  (cd "$scratch" && exec "${as_user[@]}" sway -c "$scratch/sway.conf") >"$scratch/sway.log" 2>&1 &
  pids+=($!)
  swaysession_poll _swaysession_sock || return 1
  SWAYSOCK=$(_swaysession_sock)
  WAYLAND_DISPLAY=$(cd "$scratch/run" && ls wayland-* | grep -v lock | head -1)
  export SWAYSOCK WAYLAND_DISPLAY QT_QPA_PLATFORM=wayland
  mkfifo -m 666 "$scratch/pointer.fifo"
  echo 'xkb_keymap { xkb_keycodes { include "evdev" }; xkb_types { include "complete" };
        xkb_compat { include "complete" }; xkb_symbols { include "pc+us" }; };' |
    xkbcomp -xkb - "$scratch/keymap.xkb" 2>/dev/null
  chmod 644 "$scratch/keymap.xkb"
  "${as_user[@]}" /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/seat_devices.py" \
    "$scratch/pointer.fifo" "$scratch/keymap.xkb" >"$scratch/pointer.log" 2>&1 &
  pids+=($!)
  swaysession_poll grep -q ready "$scratch/pointer.log"
}

sway_pointer_move() { echo "move $1 $2" >"$scratch/pointer.fifo"; }
sway_key() { echo "key $1" >"$scratch/pointer.fifo"; }

_swaysession_sock() { ls "$scratch"/run/sway-ipc.*.sock 2>/dev/null | head -1 | grep .; }

# One walk of sway's tree for the lookups below: "window NAME [BESIDES]" prints the node id of the
# mapped window titled NAME (other than node BESIDES), "rect ID" the layout rectangle of node ID,
# "border ID" who draws its frame (normal, pixel or none: sway; csd: the client).
_sway_tree_find() {
  swaymsg -t get_tree | /usr/bin/python3 -c '
import json, sys
def walk(n):
    yield n
    for c in n.get("nodes", []) + n.get("floating_nodes", []):
        yield from walk(c)
what, key, besides = sys.argv[1], sys.argv[2], int(sys.argv[3] or -1)
for n in walk(json.load(sys.stdin)):
    if what == "window" and n.get("name") == key and n.get("pid") and n["id"] != besides:
        print(n["id"]); break
    if what == "rect" and n["id"] == int(key):
        r = n["rect"]; print(r["x"], r["y"], r["width"], r["height"]); break
    if what == "border" and n["id"] == int(key):
        print(n["border"]); break
' "$1" "$2" "${3:-}" | grep .
}
sway_window() { _sway_tree_find window "$1" "${2:-}"; }
sway_rect() { _sway_tree_find rect "$1"; }
sway_border() { _sway_tree_find border "$1"; }
