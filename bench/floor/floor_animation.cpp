// The floor for the open window's preview (bench/wayland_vs_x11.sh --floor): a bare Qt 6 window
// of the main window's size, without a frame, that repaints an area the size of the keyboard's
// picture 20 times a second (the preview's tick) with 100 coloured squares. Whatever this costs
// on a platform is Qt's and the window system's share of an animation, not the program's.
#include <QApplication>
#include <QColor>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace {

class Animation final : public QWidget {
 public:
  int tick = 0;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    for (int i = 0; i < 100; ++i) {
      painter.fillRect(60 + (i % 20) * 50, 100 + (i / 20) * 50, 40, 40,
                       QColor::fromHsv((tick * 7 + i * 3) % 360, 200, 255));
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  Animation window;
  window.setWindowTitle("Qt animation floor");
  window.setWindowFlag(Qt::FramelessWindowHint);
  window.resize(1220, 720);
  window.show();
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, &window, [&window] {
    ++window.tick;
    window.update(QRect(50, 90, 1020, 270));
  });
  timer.start(50);
  return QApplication::exec();
}
