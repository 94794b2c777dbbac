// The main window's skinned controls, drawn on the offscreen platform:
//  - prepare_states: decoding the four full-window state images once (a fresh image cache each
//    iteration) and cutting every skinned button's five pictures from them;
//  - cut_pictures: only the cutting, with the images already decoded;
//  - repaint: rendering the whole main window (background, every button, the labels) into an
//    image; the counter background_only_ms is the same render of the bare background, timed in
//    the same iteration as its baseline. Both are the thread's CPU time (the machine this runs on
//    is often shared, and wall time then measures the neighbours).
// The skin is the generated one of the build tree (Skins/Main.ini) when it is there, otherwise a
// synthetic skin of the same size with the same keys laid out in a grid.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "controls/color_static.h"
#include "controls/control_id.h"
#include "controls/placement.h"
#include "controls/png_button.h"
#include "controls/skinned_dialog.h"
#include "model/key_button_table.h"
#include "storage/skin.h"

namespace {

using namespace keysmith;
namespace fs = std::filesystem;

constexpr const char* kStateNames[] = {"Skins/main_normal.jpg", "Skins/main_over.jpg",
                                       "Skins/main_down.jpg", "Skins/main_disable.jpg"};

struct SkinKeyRef {
  std::string key;
  storage::PlacementKind kind;
  int controlId;
};

// Every key the main window places: its buttons and labels, the G keys and the key buttons.
std::vector<SkinKeyRef> MainWindowKeys() {
  std::vector<SkinKeyRef> keys;
  for (const storage::SkinKey& k : storage::MainSkinKeys()) {
    if (k.kind == storage::PlacementKind::kSkinnedButton ||
        k.kind == storage::PlacementKind::kPlaceOnly) {
      keys.push_back({std::string(k.key), k.kind, k.controlId});
    }
  }
  const int gIds[] = {1000, 1001, 1002, 1003, 1004, 1140, 1141, 1142, 1143};
  for (int g = 0; g < 9; ++g) {
    keys.push_back({"FUNC_G" + std::to_string(g + 1), storage::PlacementKind::kSkinnedButton,
                    gIds[g]});
  }
  for (const model::KeyButton& b : model::kKeyButtonTable) {
    char name[16];
    std::snprintf(name, sizeof name, "KEY_%03X", static_cast<unsigned>(b.key));
    keys.push_back({name, storage::PlacementKind::kSkinnedButton, b.controlId});
  }
  return keys;
}

// A skin of the generated main window's size: state images with a pattern and every key in a grid.
fs::path WriteSyntheticSkin(const fs::path& folder) {
  fs::create_directories(folder / "Skins");
  const QSize size(1220, 752);
  for (int s = 0; s < 4; ++s) {
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor(20 + s * 30, 24, 30));
    for (int x = 0; x < size.width(); x += 40) painter.fillRect(x, 0, 20, size.height(), Qt::gray);
    painter.end();
    image.save(QString::fromStdString((folder / kStateNames[s]).string()), "JPG");
  }
  std::string ini = "[SCREEN]\nMain=main_normal.jpg\nMask=main_normal.jpg\n[BUTTONINFO]\n";
  int i = 0;
  for (const SkinKeyRef& k : MainWindowKeys()) {
    ini += k.key + "=" + std::to_string(10 + (i % 20) * 60) + "," +
           std::to_string(40 + (i / 20) * 50) + ",54,44\n";
    ++i;
  }
  std::FILE* f = std::fopen((folder / "Skins/Main.ini").c_str(), "wb");
  std::fwrite(ini.data(), 1, ini.size(), f);
  std::fclose(f);
  return folder;
}

fs::path ProgramFolder() {
  static const fs::path folder = [] {
    const fs::path built = KEYSMITH_BINARY_DIR;
    if (fs::exists(built / "Skins/Main.ini") && fs::exists(built / kStateNames[0])) {
      std::fprintf(stderr, "skin: generated (%s)\n", (built / "Skins").c_str());
      return built;
    }
    const fs::path scratch = fs::temp_directory_path() / "keysmith-bench-skin";
    std::fprintf(stderr, "skin: synthetic (%s)\n", scratch.c_str());
    return WriteSyntheticSkin(scratch);
  }();
  return folder;
}

// The main window's controls on a skinned dialog, as the window lays them out.
struct MainWindowModel {
  std::unique_ptr<controls::SkinnedDialog> dialog;
  std::vector<controls::CPngButton*> buttons;
  std::vector<std::string> buttonKeys;

  MainWindowModel() {
    const fs::path program = ProgramFolder();
    dialog = std::make_unique<controls::SkinnedDialog>(program);
    const controls::SkinLoadResult loaded =
        dialog->LoadDialogSkin(program / "Skins/Main.ini", program / "Skins");
    if (!loaded.ok) controls::ExitForSkinFailure(loaded);
    const fs::path skinFile = program / "Skins/Main.ini";
    const controls::StateImages states = States(dialog->Images());
    for (const SkinKeyRef& k : MainWindowKeys()) {
      if (k.kind == storage::PlacementKind::kSkinnedButton) {
        auto* button = new controls::CPngButton(dialog.get());
        controls::SetControlId(*button, k.controlId);
        controls::PlaceSkinnedButton(*button, skinFile, "BUTTONINFO", k.key, states);
        buttons.push_back(button);
        buttonKeys.push_back(k.key);
      } else {
        auto* label = new controls::ColorStatic(dialog.get());
        controls::SetControlId(*label, k.controlId);
        label->setText("Label");
        controls::PlaceControl(*label, skinFile, "BUTTONINFO", k.key);
      }
    }
  }

  static controls::StateImages States(controls::SkinImageCache& cache) {
    // The main window has no image of its own for checked keys: the pressed one serves.
    return cache.States(kStateNames[0], kStateNames[1], kStateNames[2], kStateNames[3],
                        kStateNames[2]);
  }
};

double ThreadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

MainWindowModel& Window() {
  static MainWindowModel model;
  return model;
}

void BM_PrepareStates(benchmark::State& state) {
  MainWindowModel& w = Window();
  for (auto _ : state) {
    controls::SkinImageCache cache(ProgramFolder());
    const controls::StateImages states = MainWindowModel::States(cache);
    for (controls::CPngButton* b : w.buttons) {
      b->SetImages(b->ImageOrigin().x(), b->ImageOrigin().y(), states, false);
    }
    benchmark::DoNotOptimize(cache.DecodedFiles());
  }
  state.counters["buttons"] = static_cast<double>(w.buttons.size());
}
BENCHMARK(BM_PrepareStates)->Unit(benchmark::kMillisecond);

void BM_CutPictures(benchmark::State& state) {
  MainWindowModel& w = Window();
  const controls::StateImages states = MainWindowModel::States(w.dialog->Images());
  for (auto _ : state) {
    for (controls::CPngButton* b : w.buttons) {
      b->SetImages(b->ImageOrigin().x(), b->ImageOrigin().y(), states, false);
    }
  }
  state.counters["buttons"] = static_cast<double>(w.buttons.size());
}
BENCHMARK(BM_CutPictures)->Unit(benchmark::kMillisecond);

void BM_Repaint(benchmark::State& state) {
  MainWindowModel& w = Window();
  controls::SkinnedDialog bare(ProgramFolder());
  const fs::path program = ProgramFolder();
  if (!bare.LoadDialogSkin(program / "Skins/Main.ini", program / "Skins").ok) {
    state.SkipWithError("main skin not readable");
    return;
  }
  QImage target(w.dialog->size(), QImage::Format_ARGB32_Premultiplied);
  const int decodedBefore = w.dialog->Images().DecodedFiles();
  double baselineSeconds = 0;
  for (auto _ : state) {
    const double t0 = ThreadSeconds();
    w.dialog->render(&target);
    const double t1 = ThreadSeconds();
    bare.render(&target);
    const double t2 = ThreadSeconds();
    state.SetIterationTime(t1 - t0);
    baselineSeconds += t2 - t1;
  }
  if (w.dialog->Images().DecodedFiles() != decodedBefore) {
    state.SkipWithError("painting decoded an image");
  }
  state.counters["background_only_ms"] = benchmark::Counter(
      baselineSeconds * 1e3, benchmark::Counter::kAvgIterations);
  state.counters["widgets"] = static_cast<double>(w.dialog->findChildren<QWidget*>().size());
}
BENCHMARK(BM_Repaint)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
