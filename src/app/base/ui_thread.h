#pragma once
// How work reaches the user-interface thread. The device threads, the instance socket's listener
// and the desktop's device worker never call a view; they hand a task to the UI thread through a
// PostToUi function that the program injects (the Qt program queues a call on its event loop,
// tests use a plain queue they drain themselves).

#include <functional>

namespace keysmith::app {

using UiTask = std::function<void()>;
// Must be callable from any thread, must not run the task on the calling thread, and must run
// tasks in the order they were posted.
using PostToUi = std::function<void(UiTask)>;

}  // namespace keysmith::app
