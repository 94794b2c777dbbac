#include "ui/main_dialog.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "app/base/main_window_port.h"
#include "controls/bitmap_slider.h"
#include "controls/color_static.h"
#include "controls/control_id.h"
#include "controls/placement.h"
#include "controls/png_button.h"
#include "controls/skin_color_btn.h"
#include "model/key_button_table.h"
#include "model/lighting.h"
#include "storage/skin.h"
#include "ui/picture_control.h"

namespace keysmith::ui {

namespace {

using storage::PlacementKind;

enum class Kind { button, label, picture, colourButton, slider, list, editableList, edit };

// The placed-only controls of the main window, by what they are.
struct KindRange {
  Kind kind;
  std::initializer_list<int> ids;
};

const std::array<KindRange, 7>& PlacedKinds() {
  static const std::array<KindRange, 7> kinds{{
      {Kind::label, {1204, 1207, 1171, 1172, 1166, 1148, 1151, 1154, 1159, 1161, 1163, 1173, 1176,
                     1157, 1182, 1181, 1184, 1186, 1189, 1190, 1193}},
      {Kind::picture, {1167, 1149, 1150, 1175, 1183, 1180, 1194, 1195, 1196, 1197, 1156, 1164,
                       1165, 1188, 1192, 1177, 1211, 1212, 1213, 1214, 1215, 1216, 1217, 1218}},
      {Kind::colourButton, {1152, 1155, 1158, 1160, 1162, 1187, 1191}},
      {Kind::slider, {1178, 1179}},
      {Kind::list, {1146}},
      {Kind::editableList, {1198}},
      {Kind::edit, {1208, 1209, 1210}},
  }};
  return kinds;
}

Kind KindOf(int id) {
  for (const auto& range : PlacedKinds()) {
    if (std::find(range.ids.begin(), range.ids.end(), id) != range.ids.end()) return range.kind;
  }
  return Kind::button;
}

// The second function keys D1-D6, placed by "KEY_D1" to "KEY_D6".
constexpr std::array<int, 6> kSecondFunctionKeys{1016, 1017, 1018, 1019, 1020, 1021};

// The lock lamps, the Flip indicator, the version label, the hidden switch and the busy indicator.
constexpr std::array<int, 8> kIndicators{1125, 1126, 1127, 1128, 1129, 1134, 1144, 1177};

// Labels and the controls they name.
constexpr std::array<std::pair<int, int>, 6> kLabelled{{
    {model::ctl::kBrightnessLabel, model::ctl::kBrightnessSlider},
    {model::ctl::kSpeedLabel, model::ctl::kSpeedSlider},
    {model::ctl::kMainColourLabel, model::ctl::kMainColourPicker},
    {model::ctl::kSecondColourLabel, model::ctl::kSecondColourPicker},
    {model::ctl::kUserColourLabel, model::ctl::kUserColourPicker},
    {model::ctl::kBaseColourLabel, model::ctl::kBaseColourPicker},
}};

// Controls of the lighting panel that no effect's option groups show: hidden from the start.
constexpr std::array<int, 23> kPanelExtras{1157, 1158, 1180, 1181, 1182, 1183, 1184, 1186,
                                           1187, 1188, 1189, 1190, 1191, 1192, 1193, 1211,
                                           1212, 1213, 1214, 1215, 1216, 1217, 1218};

bool InSomeOptionGroup(int id) {
  for (model::OptionGroup group : model::kOptionGroups) {
    const auto ids = model::ControlsOfGroup(group);
    if (std::find(ids.begin(), ids.end(), id) != ids.end()) return true;
  }
  return false;
}

// A Windows colour value (blue in the high byte) as a Qt colour.
QColor FromColorRef(unsigned value) {
  return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                static_cast<int>((value >> 16) & 0xFF));
}

// The command buttons' captions: normal, hover, pressed, disabled and checked colours.
void StyleCaption(controls::CPngButton& button) {
  button.SetTextStyle(true, 10, QStringLiteral("Arial Unicode MS"), FromColorRef(0xFFFFFF),
                      FromColorRef(0x0082FF), FromColorRef(0x049BFF), FromColorRef(0x7F7F7F),
                      FromColorRef(0xFF6400));
}

// The main window's full-window state images.
constexpr std::string_view kNormalImage = "Skins/main_normal.jpg";
constexpr std::string_view kHoverImage = "Skins/main_over.jpg";
constexpr std::string_view kPressedImage = "Skins/main_down.jpg";
constexpr std::string_view kDisabledImage = "Skins/main_disable.jpg";

std::string KeySkinKey(model::KeyId key) {
  char name[16];
  std::snprintf(name, sizeof name, "KEY_%03X", static_cast<unsigned>(key));
  return name;
}

std::string GKeySkinKey(int number) { return "FUNC_G" + std::to_string(number); }

const storage::SkinKey* FindSkinKey(std::string_view key) {
  for (const auto& entry : storage::MainSkinKeys()) {
    if (entry.key == key) return &entry;
  }
  return nullptr;
}

}  // namespace

int VirtualKeyOf(int qtKey) {
  switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return 0x0D;
    case Qt::Key_Escape: return 0x1B;
    case Qt::Key_Left: return 0x25;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Right: return 0x27;
    case Qt::Key_Down: return 0x28;
    default: return 0;
  }
}

MainDialog::MainDialog(const platform::ProgramPaths& program, QWidget* parent)
    : controls::SkinnedDialog(program.folder, parent, Qt::Window | Qt::FramelessWindowHint),
      program_(program) {
  skinLoad_ = LoadDialogSkin(program_.MainSkinFile(), program_.SkinFolder());
  states_.normal = Images().Image(kNormalImage);
  CreateControls();
  LayOut();
  controls::OrderTabsByPosition(*this);
  // The preview changes most key frames at every tick: the window keeps them drawn into a copy
  // of its background instead of each key painting its own. The skinned buttons lie on the
  // background alone and apart, so the frames come out the same.
  // (A skin without a background picture leaves the frames to the keys.)
  if (!Background().isNull()) {
    frames_.SetBackground(Background().toImage());
    for (controls::CPngButton* button : skinnedButtons_) button->SetFrameDrawnByParent(true);
  }
  installEventFilter(this);
}

MainDialog::~MainDialog() = default;

template <typename T>
T* MainDialog::Add(int id) {
  auto* control = new T(this);
  controls::SetControlId(*control, id);
  controls_.emplace(id, control);
  control->installEventFilter(this);
  return control;
}

void MainDialog::CreateControls() {
  std::vector<int> buttons;
  for (const auto& entry : storage::MainSkinKeys()) {
    if (entry.kind == PlacementKind::kMoveOnly || Control(entry.controlId)) continue;
    const int id = entry.controlId;
    QWidget* made = nullptr;
    switch (entry.kind == PlacementKind::kSkinnedButton ? Kind::button : KindOf(id)) {
      case Kind::button: {
        auto* button = Add<controls::CPngButton>(id);
        StyleCaption(*button);
        made = button;
        break;
      }
      case Kind::label: made = Add<controls::ColorStatic>(id); break;
      case Kind::picture: made = Add<PictureControl>(id); break;
      case Kind::colourButton: made = Add<controls::CSkinColorBtn>(id); break;
      case Kind::slider: made = Add<controls::CBitmapSlider>(id); break;
      case Kind::list: made = Add<QComboBox>(id); break;
      case Kind::editableList: {
        auto* list = Add<QComboBox>(id);
        list->setEditable(true);
        list->lineEdit()->installEventFilter(this);
        made = list;
        break;
      }
      case Kind::edit: made = Add<QLineEdit>(id); break;
    }
    Connect(*made, id);
  }
  for (const auto& row : model::kKeyButtonTable) Connect(*Add<controls::CPngButton>(row.controlId), row.controlId);
  for (int id : model::kGKeyControlIds) Connect(*Add<controls::CPngButton>(id), id);
  for (int id : kSecondFunctionKeys) Connect(*Add<controls::CPngButton>(id), id);
  // Shown only while the mouse is over Flip1 / Flip2; FUNC_SWITCH is never shown.
  for (int id : {1132, 1133, 1144}) Control(id)->hide();
  Control(1177)->hide();
  for (int id : kPanelExtras) {
    if (!InSomeOptionGroup(id)) Control(id)->hide();
  }
  // Fn has no assignment of its own to name it (its tip), only its legend.
  Control(1174)->setAccessibleName(QStringLiteral("Fn"));
  // The report rate's label takes two lines where a language needs them.
  if (auto* rateLabel = qobject_cast<QLabel*>(Control(1204))) rateLabel->setWordWrap(true);
  // Indicators and decoration do nothing when pressed: Tab passes them by.
  for (int id : kIndicators) {
    if (QWidget* control = Control(id)) control->setFocusPolicy(Qt::NoFocus);
  }
  // A control without a caption of its own is named by the label beside it.
  for (const auto& [label, control] : kLabelled) {
    auto* text = qobject_cast<QLabel*>(Control(label));
    if (text != nullptr) text->setBuddy(Control(control));
  }
}

void MainDialog::Connect(QWidget& control, int id) {
  if (auto* button = qobject_cast<controls::CPngButton*>(&control)) {
    connect(button, &QAbstractButton::clicked, this, [this, id] {
      if (events_.command) events_.command(id);
    });
    connect(button, &controls::CPngButton::hoverEntered, this, [this, id] {
      if (events_.hover) events_.hover(id, true);
    });
    connect(button, &controls::CPngButton::hoverLeft, this, [this, id] {
      if (events_.hover) events_.hover(id, false);
    });
  } else if (auto* picture = qobject_cast<PictureControl*>(&control)) {
    connect(picture, &PictureControl::clicked, this, [this, id] {
      if (events_.command) events_.command(id);
    });
  } else if (auto* colour = qobject_cast<controls::CSkinColorBtn*>(&control)) {
    colour->SetColumnsNumber(10);
    colour->EnableOtherButton(tr("Other..."));
    connect(colour, &controls::CSkinColorBtn::colorChanged, this, [this, id](const QColor& c) {
      if (events_.colourPicked) events_.colourPicked(id, controls::FromQColor(c));
    });
  } else if (auto* slider = qobject_cast<controls::CBitmapSlider*>(&control)) {
    connect(slider, &controls::CBitmapSlider::moved, this, [this, id](int, int position) {
      if (events_.sliderMoved) events_.sliderMoved(id, position);
    });
  } else if (auto* list = qobject_cast<QComboBox*>(&control)) {
    connect(list, &QComboBox::activated, this, [this, id](int index) {
      if (events_.listSelection) events_.listSelection(id, index);
    });
    if (list->isEditable()) {
      connect(list->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
        if (events_.slotListEdited) events_.slotListEdited(text.toStdString());
      });
    }
  } else if (auto* edit = qobject_cast<QLineEdit*>(&control)) {
    connect(edit, &QLineEdit::textChanged, this, [this, id, edit](const QString& text) {
      if (!events_.colourEditChanged) return;
      if (const auto replaced = events_.colourEditChanged(id, text.toStdString())) {
        edit->setText(QString::fromStdString(*replaced));
      }
    });
  }
}

void MainDialog::LayOut() {
  for (const auto& entry : storage::MainSkinKeys()) {
    if (entry.kind != PlacementKind::kMoveOnly && entry.kind != PlacementKind::kArrowButton) {
      PlaceFromSkin(entry.controlId, entry.key);
    }
  }
  for (const auto& row : model::kKeyButtonTable) {
    // G keys first in the original's order; then each key button by its key's identifier.
    PlaceFromSkin(row.controlId, KeySkinKey(row.key));
  }
  for (int j = 0; j < model::kGKeyCount; ++j) {
    PlaceFromSkin(model::kGKeyControlIds[static_cast<std::size_t>(j)], GKeySkinKey(j + 1));
  }
  for (std::size_t i = 0; i < kSecondFunctionKeys.size(); ++i) {
    PlaceFromSkin(kSecondFunctionKeys[i], "KEY_D" + std::to_string(i + 1));
  }
}

QWidget* MainDialog::Control(int id) const {
  const auto it = controls_.find(id);
  return it != controls_.end() ? it->second : controls::FindControl(*this, id);
}

void MainDialog::PlaceFromSkin(int id, std::string_view key) {
  QWidget* control = Control(id);
  if (!control) return;
  const storage::SkinKey* entry = FindSkinKey(key);
  // Key buttons, G keys and D1-D6 are skinned buttons; the arrows get their picture separately.
  const PlacementKind kind = entry ? entry->kind : PlacementKind::kSkinnedButton;
  const auto& file = program_.MainSkinFile();
  const auto section = storage::kSkinButtonSection;
  auto* button = qobject_cast<controls::CPngButton*>(control);
  switch (kind) {
    case PlacementKind::kSkinnedButton:
      if (button) {
        controls::PlaceSkinnedButton(*button, file, section, key, states_);
        if (std::find(skinnedButtons_.begin(), skinnedButtons_.end(), button) ==
            skinnedButtons_.end()) {
          skinnedButtons_.push_back(button);
        }
      } else {
        controls::PlaceControl(*control, file, section, key);
      }
      return;
    case PlacementKind::kMoveOnly: controls::MoveControl(*control, file, section, key); return;
    case PlacementKind::kPlaceOnly:
    case PlacementKind::kArrowButton: controls::PlaceControl(*control, file, section, key); return;
  }
}

void MainDialog::SetArrowPicture(int id, std::string_view section, std::string_view key) {
  auto* button = qobject_cast<controls::CPngButton*>(Control(id));
  if (!button) return;
  const storage::Placement origin = storage::ReadPlacement(program_.MainSkinFile(), section, key);
  const QImage arrow = Images().Image("Skins/Arrow.jpg");
  button->SetImages(origin.x, origin.y, controls::StateImages{arrow, arrow, arrow, arrow, arrow});
}

QPixmap MainDialog::SkinPicture(std::string_view image) {
  return Images().Pixmap("Skins/" + std::string(image));
}

void MainDialog::RepaintSoon(const QRect& area) {
  const bool scheduled = !pendingRepaint_.isNull();
  pendingRepaint_ = pendingRepaint_.united(area);
  if (scheduled) return;
  QTimer::singleShot(0, this, [this] {
    update(pendingRepaint_);
    pendingRepaint_ = QRect();
  });
}

void MainDialog::PaintBackground(QPainter& painter, const QRect& area) {
  frames_.Update(skinnedButtons_);
  if (frames_.Image().isNull()) {
    SkinnedDialog::PaintBackground(painter, area);
    return;
  }
  painter.drawImage(0, 0, frames_.Image());
}

void MainDialog::closeEvent(QCloseEvent* event) {
  // The window manager's close (Alt+F4) only hides the window, as Cancel does; the program
  // lives on in the tray.
  event->ignore();
  if (events_.closeRequested) events_.closeRequested();
}

void MainDialog::hideEvent(QHideEvent* event) {
  SkinnedDialog::hideEvent(event);
  if (events_.shown) events_.shown(false);
}

void MainDialog::CompleteStateImages() {
  if (statesComplete_) return;
  statesComplete_ = true;
  states_ = Images().States(kNormalImage, kHoverImage, kPressedImage, kDisabledImage,
                            kPressedImage);
  for (controls::CPngButton* button : skinnedButtons_) {
    // Only the cut changes: the hover and pressed state were just cleared by a hidden window.
    button->SetImages(button->ImageOrigin().x(), button->ImageOrigin().y(), states_, false);
  }
}

void MainDialog::showEvent(QShowEvent* event) {
  CompleteStateImages();
  SkinnedDialog::showEvent(event);
  if (events_.shown) events_.shown(true);
}

bool MainDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease ||
      event->type() == QEvent::ShortcutOverride) {
    const int vk = VirtualKeyOf(static_cast<QKeyEvent*>(event)->key());
    // A focused button takes Enter as its press, as it takes Space.
    const bool buttonPress = vk == 0x0D && qobject_cast<controls::CPngButton*>(watched) != nullptr;
    if (vk != 0 && !buttonPress && events_.swallowKey) {
      QWidget* focused = focusWidget();
      // An editable list's edit field stands for its list.
      while (focused && controls::ControlIdOf(*focused) == 0 && focused != this) {
        focused = focused->parentWidget();
      }
      const int focusedId = focused ? controls::ControlIdOf(*focused) : 0;
      if (events_.swallowKey(vk, focusedId)) return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace keysmith::ui
