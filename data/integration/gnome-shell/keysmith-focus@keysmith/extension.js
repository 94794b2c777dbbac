// Tells Keysmith (on the session bus) which window comes to the front, so the keyboard's on-board
// profile can follow the application. It sends only the application id, the title and the
// process id, and only when the focus changes.
const { Gio, GLib } = imports.gi;

let handler = null;

function report() {
    const w = global.display.focus_window;
    if (!w) return;
    const app = w.get_gtk_application_id() || w.get_wm_class() || '';
    Gio.DBus.session.call('org.keysmith.Keysmith', '/org/keysmith/FocusFollower',
        'org.keysmith.FocusFollower', 'WindowFocused',
        new GLib.Variant('(ssu)', [app, w.get_title() || '', w.get_pid() > 0 ? w.get_pid() : 0]),
        null, Gio.DBusCallFlags.NO_AUTO_START, 500, null, null);
}

function init() {}

function enable() {
    handler = global.display.connect('notify::focus-window', report);
    report();
}

function disable() {
    if (handler) global.display.disconnect(handler);
    handler = null;
}
