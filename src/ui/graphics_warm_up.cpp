#include "ui/graphics_warm_up.h"

#include <QGuiApplication>
#include <QOpenGLContext>

namespace keysmith::ui {

GraphicsWarmUp::GraphicsWarmUp(bool windowShowsSoon) {
  if (!windowShowsSoon || !QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
    return;
  }
  // The answer does not matter: asking is what makes the platform ready its integration.
  thread_ = std::thread([] { (void)QOpenGLContext::supportsThreadedOpenGL(); });
}

GraphicsWarmUp::~GraphicsWarmUp() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace keysmith::ui
