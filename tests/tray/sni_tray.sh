#!/usr/bin/env bash
# The StatusNotifierItem tray (KDE Plasma, GNOME's AppIndicator extension, every Wayland desktop
# with a tray), checked from the session bus alone:
#   tests/tray/sni_tray.sh x11|wayland tray|notray KEYSMITH_BINARY
# Under Xvfb or a headless sway, a private session bus (dbus-run-session) and `keysmith
# --simulate`. The emulated keyboard is unplugged and plugged back with SIGUSR1 and SIGUSR2.
#   tray:   a StatusNotifierWatcher with a registered host (tests/tray/sni_watcher.py) runs from
#           the start. The item registers; its menu (com.canonical.dbusmenu) has the three items
#           with the language's texts; the icon (IconPixmap) changes when the keyboard goes and
#           is back when it returns, the tool tip stays the program's; Activate opens the window;
#           the menu's Open, About and Exit do what the tray menu does (Exit's time is printed).
#   notray: no tray at start: the window is found on connection and stays a normal window when
#           the keyboard goes; a second start opens the window of one started with --start; a
#           watcher that appears later gets the item, and its Activate opens the window.
# Exits 77 (skipped) when a tool is missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ "${1:-}" = --inner ]; then
  shift
  mode=$1 what=$2 bin=$3
  fail() { echo "FAIL ($mode, $what): $*" >&2; tail -20 "$scratch/log" >&2 2>/dev/null || true; exit 1; }
  poll() { local _; for _ in $(seq 600); do "$@" >/dev/null 2>&1 && return 0; sleep 0.05; done; return 1; }
  bus() { gdbus call --session "$@"; }
  text() { awk -F= -v k="$1" '$1 == k {print $2}' "$(dirname "$bin")/Lang0409.ini" | tr -d '\r'; }
  if [ "$mode" = x11 ]; then
    shown() { xdotool search --onlyvisible --name "^$1\$" | grep -q .; }
  else
    shown() { swaymsg -t get_tree | grep -q "\"name\": \"$1\""; }
  fi
  window() { shown 'NOVA ARC K7'; }
  no_window() { ! window; }
  pids=()
  trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true' EXIT
  items=$scratch/items.$what
  : >"$items"
  start_watcher() {
    /usr/bin/python3 "$here/sni_watcher.py" "$items" & pids+=($!)
    poll bash -c "gdbus call --session --dest org.freedesktop.DBus --object-path / \
      --method org.freedesktop.DBus.NameHasOwner org.kde.StatusNotifierWatcher | grep -q true" ||
      fail "the watcher did not take its name"
  }
  registered() { [ -s "$items" ]; }
  item_service() { awk 'END {print $1}' "$items"; }
  item_path() { awk 'END {print $2}' "$items"; }
  prop() { bus --dest "$(item_service)" --object-path "$(item_path)" \
             --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem "$1"; }
  pixmap() { prop IconPixmap | md5sum | cut -d' ' -f1; }
  activate() { bus --dest "$(item_service)" --object-path "$(item_path)" \
                 --method org.kde.StatusNotifierItem.Activate 0 0 >/dev/null; }
  state=$scratch/kb.$what.state
  settled() { local a; a=$(pixmap); sleep 0.3; [ "$a" = "$(pixmap)" ]; }
  back() { [ "$(pixmap)" = "$connected" ]; }  # the icon of the connected keyboard, $connected

  if [ "$what" = tray ]; then
    start_watcher
    "$bin" --simulate="$state" >"$scratch/log" 2>&1 & app=$!; pids+=($app)
    poll registered || fail "no item registered with the watcher"
    echo "ok: the item registered ($(item_service))"
    poll window || fail "the window did not map on connection"
    menu=$(prop Menu | grep -o "'/[^']*'" | tr -d "'")
    [ -n "$menu" ] || fail "the item has no menu"
    layout=$(bus --dest "$(item_service)" --object-path "$menu" \
               --method com.canonical.dbusmenu.GetLayout -- 0 -1 '@as []')
    # Each item as "ID LABEL", in the menu's order.
    entries=$(grep -o "<([0-9]*, {[^}]*'label': <'[^']*'>" <<<"$layout" |
              sed "s/^<(\([0-9]*\), .*'label': <'\([^']*\)'>$/\1 \2/")
    labels=$(cut -d' ' -f2- <<<"$entries" | tr '\n' '|')
    [ "$labels" = "$(text MENU_11)|$(text MENU_22)|$(text MENU_33)|" ] ||
      fail "the menu's items are '$labels', not the language's texts"
    echo "ok: the menu has $labels"
    id_of() { sed -n "$1p" <<<"$entries" | cut -d' ' -f1; }
    click() { bus --dest "$(item_service)" --object-path "$menu" \
                --method com.canonical.dbusmenu.Event "$(id_of "$1")" clicked '<0>' 0 >/dev/null; }
    tip=$(text KEYBOARD_TRAY_DESC)
    prop ToolTip | grep -qF "'$tip'" || fail "the tool tip is not '$tip': $(prop ToolTip)"
    # The connected icon, once it has settled.
    poll settled || fail "the icon did not settle"
    connected=$(pixmap)
    kill -USR1 "$app"
    changed() { [ "$(pixmap)" != "$connected" ]; }
    poll changed || fail "the icon did not change when the keyboard was unplugged"
    poll no_window || fail "the window stayed when the keyboard was unplugged"
    prop ToolTip | grep -qF "'$tip'" || fail "the tool tip changed with the keyboard gone: $(prop ToolTip)"
    kill -USR2 "$app"
    poll back || fail "the icon did not come back when the keyboard returned"
    prop ToolTip | grep -qF "'$tip'" || fail "the tool tip changed when the keyboard returned"
    echo "ok: the icon follows the keyboard (unplugged, back), the tool tip stays '$tip'"
    sleep 0.5
    window && fail "the window opened when the keyboard came back"
    activate
    poll window || fail "Activate did not open the window"
    echo "ok: Activate opened the window"
    kill -USR1 "$app"; poll no_window || fail "the window stayed when the keyboard was unplugged"
    kill -USR2 "$app"; poll back || fail "the keyboard did not come back"
    click 1
    poll window || fail "the menu's $(text MENU_11) did not open the window"
    click 2
    poll shown "About NOVA ARC K7" || fail "the menu's $(text MENU_22) did not open the about box"
    echo "ok: the menu's $(text MENU_11) and $(text MENU_22)"
    t0=$(date +%s%N)
    click 3
    for _ in $(seq 3000); do kill -0 "$app" 2>/dev/null || break; sleep 0.01; done
    t1=$(date +%s%N)
    kill -0 "$app" 2>/dev/null && fail "the menu's $(text MENU_33) did not end the program"
    rc=0; wait "$app" || rc=$?
    [ "$rc" = 0 ] || fail "the program ended with $rc after the menu's $(text MENU_33)"
    echo "ok: the menu's $(text MENU_33) ended the program in $(((t1 - t0) / 1000000)) ms"
  else
    "$bin" --simulate="$state" >"$scratch/log" 2>&1 & app=$!; pids+=($app)
    poll window || fail "the window did not map on connection without a tray"
    kill -USR1 "$app"
    sleep 1
    window || fail "without a tray the window went when the keyboard was unplugged"
    kill -USR2 "$app"
    echo "ok: without a tray the window stays when the keyboard goes"
    "$bin" --kill
    poll bash -c "! kill -0 $app" || fail "keysmith --kill did not end the program"
    wait "$app" 2>/dev/null || true
    "$bin" --simulate="$state" --start >"$scratch/log" 2>&1 & app=$!; pids+=($app)
    sleep 1.5
    window && fail "--start showed the window"
    "$bin" || fail "the second start did not end with 0"
    poll window || fail "a second start did not open the window"
    echo "ok: a second start opened the window of one started with --start"
    start_watcher
    poll registered || fail "the program did not move into a tray that appeared after its start"
    echo "ok: a watcher that appeared later got the item ($(item_service))"
    poll settled || fail "the icon did not settle"
    connected=$(pixmap)
    kill -USR1 "$app"
    poll no_window || fail "in the tray, the window stayed when the keyboard was unplugged"
    kill -USR2 "$app"
    poll back || fail "the keyboard did not come back"
    activate
    poll window || fail "Activate did not open the window"
    echo "ok: Activate of the later tray opened the window"
    "$bin" --kill
    poll bash -c "! kill -0 $app" || fail "keysmith --kill did not end the program"
  fi
  echo "PASS ($mode, $what)"
  exit 0
fi

mode=${1:?usage: sni_tray.sh x11|wayland tray|notray KEYSMITH_BINARY}
what=${2:?usage: sni_tray.sh x11|wayland tray|notray KEYSMITH_BINARY}
bin=$(readlink -f "${3:?usage: sni_tray.sh x11|wayland tray|notray KEYSMITH_BINARY}")
tools=(dbus-run-session gdbus)
if [ "$mode" = x11 ]; then tools+=(Xvfb xdotool); else tools+=(sway swaymsg setpriv); fi
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
/usr/bin/python3 -c 'import dbus, gi' 2>/dev/null || { echo "SKIP: python3-dbus is not installed"; exit 77; }

if [ "$mode" = x11 ]; then
  . "$here/../x11/xsession.sh"
  xsession_start 120 keysmith-sni || { echo "FAIL: Xvfb did not start" >&2; exit 1; }
  as_user=()
else
  . "$here/../wayland/swaysession.sh"
  swaysession_start keysmith-sni || { echo "FAIL: sway did not start" >&2; exit 1; }
fi
export scratch
# The bus, the watcher and the program run as one user (the compositor's under sway).
chmod 755 "$scratch"
[ ${#as_user[@]} -eq 0 ] || chown nobody:nogroup "$scratch"
"${as_user[@]}" dbus-run-session -- "$0" --inner "$mode" "$what" "$bin"
