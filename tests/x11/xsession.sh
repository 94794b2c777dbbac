# A private X session for scripts that run the desktop program from outside (sourced by
# tests/x11/desktop_x11.sh and bench/desktop.sh):
#   xsession_start FIRST_DISPLAY NAME   a scratch folder ($scratch, /tmp/NAME-XXXXXX), a trap that
#                                      stops every process in $pids and removes the scratch folder,
#                                      Xvfb on the first free display from FIRST_DISPLAY ($DISPLAY)
#                                      and private HOME and XDG folders; false when Xvfb does not
#                                      come up
#   xsession_start_trayer               trayer (an XEmbed notification area), $trayer_pid and its
#                                      panel's window $panel; false when the panel does not map
#   xsession_poll CMD...                runs CMD every 0.05 s until it succeeds (true) or a 30 s
#                                      guard passes (false)

xsession_poll() {
  local _
  for _ in $(seq 600); do "$@" >/dev/null 2>&1 && return 0; sleep 0.05; done
  return 1
}

xsession_cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$scratch"
}

xsession_start() {
  local d=$1
  scratch=$(mktemp -d "/tmp/$2-XXXXXX")
  pids=()
  trap xsession_cleanup EXIT
  while [ -e "/tmp/.X11-unix/X$d" ] || [ -e "/tmp/.X$d-lock" ]; do d=$((d + 1)); done
  export DISPLAY=:$d
  Xvfb "$DISPLAY" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
  export HOME=$scratch/home XDG_RUNTIME_DIR=$scratch/run XDG_DATA_HOME=$scratch/data \
         XDG_CONFIG_HOME=$scratch/config LANG=en_US.UTF-8 LC_ALL= LC_MESSAGES=
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  unset WAYLAND_DISPLAY QT_QPA_PLATFORM DBUS_SESSION_BUS_ADDRESS
  xsession_poll xwininfo -root
}

xsession_start_trayer() {
  trayer --edge top --align right --width 10 --height 24 >/dev/null 2>&1 &
  trayer_pid=$!; pids+=($trayer_pid)
  xsession_poll xdotool search --onlyvisible --name '^panel$' || return 1
  panel=$(xdotool search --onlyvisible --name '^panel$' | head -1)
}
