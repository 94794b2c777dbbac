// Who draws a window's frame in a Wayland session, asked before Qt starts.
//
// Qt's Wayland plugin readies its client-side window decorations when it shows the first window,
// frameless or not, and that readies its EGL integration: the GL driver is loaded, over 100 ms on
// a software renderer, for a program that draws no GL at all. Where the compositor draws the
// frames itself (KDE Plasma, sway and the other compositors that answer the xdg-decoration
// protocol with "server side") Qt would draw none anyway, so the program tells Qt to skip them.
// Where the compositor does not (GNOME, weston) or does not say, nothing changes: the message
// boxes and file dialogs keep the title bars Qt draws for them.
#pragma once

#include <chrono>
#include <functional>
#include <string>

struct wl_display;

namespace keysmith::ui {

enum class CompositorFrames {
  notAsked,      // no Wayland session for Qt, or the choice was already made
  noCompositor,  // WAYLAND_DISPLAY names no compositor that answers
  notOffered,    // the compositor has no xdg-decoration: frames are the client's
  serverSide,    // the compositor draws the frames of a window that leaves the choice to it
  clientSide,    // it offers the protocol but leaves the frames to the client
  noAnswer,      // it did not configure the test window in time
};

const char* CompositorFramesName(CompositorFrames frames);

// Whether Qt will run on Wayland and the question is still open, from the environment as
// `getenv` gives it. WAYLAND_SOCKET (a connection handed over by a parent) is left to Qt: a
// second connection cannot be made from it.
bool ShouldAskAboutFrames(const std::function<const char*(const char*)>& getenv);

// Makes a toplevel that is never shown (no buffer is attached), leaves its frame to the
// compositor as Qt does for a window with a frame, and waits up to `timeout` for the answer.
CompositorFrames AskCompositorFrames(wl_display* display, const std::string& appId,
                                     std::chrono::milliseconds timeout);

// The program's start: asks the session's compositor when ShouldAskAboutFrames, and sets
// QT_WAYLAND_DISABLE_WINDOWDECORATION=1 for Qt when it draws the frames itself.
CompositorFrames SkipClientFramesWhereTheCompositorDrawsThem(const std::string& appId);

}  // namespace keysmith::ui
