// Loaded into KWin by keysmith: tells it which window comes to the front, so the keyboard's
// profile can follow the application. Plasma 6 names the signal windowActivated, Plasma 5
// clientActivated.
function report(window) {
    if (!window) return;
    callDBus("org.keysmith.Keysmith", "/org/keysmith/FocusFollower",
             "org.keysmith.FocusFollower", "WindowFocused",
             String(window.desktopFileName || window.resourceClass || ""),
             String(window.caption || ""), Number(window.pid || 0));
}
if (workspace.windowActivated) {
    workspace.windowActivated.connect(report);
    report(workspace.activeWindow);
} else {
    workspace.clientActivated.connect(report);
    report(workspace.activeClient);
}
