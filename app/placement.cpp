#include "app/placement.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include <QEvent>
#include <QSettings>
#include <QWidget>
#include <QWindow>
#include <QtDebug>

#include "save/failure.h"

namespace skyloom::app {
namespace {

constexpr float kTwipsPerPixel = 15.0f;
constexpr auto kSection = "Settings";

enum class Edge { kLeft, kTop, kWidth, kHeight };

struct PlacementKey {
  Edge edge;
  const char* name;
  float default_twips;
};

// Read, applied and stored in this order.
constexpr std::array<PlacementKey, 4> kKeys = {{
    {Edge::kLeft, "MainLeft", 1000.0f},
    {Edge::kTop, "MainTop", 1000.0f},
    {Edge::kWidth, "MainWidth", 6500.0f},
    {Edge::kHeight, "MainHeight", 6500.0f},
}};

// Organization and application are both the program's title, so the store is one file in a
// folder of the program's own: ~/.config/Skyloom/Skyloom.conf on Linux.
constexpr auto kStoreName = "Skyloom";

// Any stored number is applied, however far off screen; it only has to fit Qt's coordinates.
int Pixels(float twips) {
  constexpr float kLimit = QWIDGETSIZE_MAX;
  return static_cast<int>(std::lround(std::clamp(twips / kTwipsPerPixel, -kLimit, kLimit)));
}

float Twips(int pixels) { return static_cast<float>(pixels) * kTwipsPerPixel; }

float ReadTwips(const QSettings& settings, const PlacementKey& key) {
  const QVariant stored = settings.value(QLatin1String(key.name));
  if (!stored.isValid()) return key.default_twips;
  return ParseTwips(stored.toString()).value_or(key.default_twips);
}

QSize ClientSizeFor(const QWidget& window, QSize outer) {
  const QSize frame_extra = window.frameGeometry().size() - window.geometry().size();
  return outer - frame_extra;
}

// Before the window is first shown Qt cannot know the frame the window system puts around it,
// so the restored size first goes to the client area. Once a move or resize shows a frame, and
// the show that brought it has settled, the client area is shrunk by the frame, once, so that the
// outer frame has the stored size. A window that never gets a frame keeps its size.
class OuterSizeAdjuster final : public QObject {
 public:
  OuterSizeAdjuster(QWidget& window, QSize outer) : QObject(&window), window_(window), outer_(outer) {
    window.installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &window_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
        window_.frameGeometry().size() != window_.geometry().size()) {
      window_.removeEventFilter(this);
      QMetaObject::invokeMethod(this, &OuterSizeAdjuster::Adjust, Qt::QueuedConnection);
    }
    return false;
  }

 private:
  void Adjust() {
    deleteLater();
    // Maximized or full screen, the window system decides the size; the stored size is kept
    // for the next normal window.
    if (window_.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return;
    const QPoint frame_top_left = window_.frameGeometry().topLeft();
    window_.resize(ClientSizeFor(window_, outer_));
    // A resize places the client area, and a window system may push a client area that starts
    // off screen back onto it; the frame stays where it is.
    if (QWindow* handle = window_.windowHandle()) handle->setFramePosition(frame_top_left);
  }

  QWidget& window_;
  QSize outer_;
};

}  // namespace

QString TwipsText(float twips) {
  if (twips == 0.0f) twips = 0.0f;  // -0 is stored as "0"
  std::array<char, 64> text{};      // wide enough for any float in fixed notation
  const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), twips, std::chars_format::fixed);
  Q_ASSERT(error == std::errc());
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(end - text.data()));
}

std::optional<float> ParseTwips(const QString& text) {
  bool is_number = false;
  const float value = text.toFloat(&is_number);  // C locale, whatever the user's locale is
  if (!is_number || !std::isfinite(value)) return std::nullopt;
  return value;
}

void RestorePlacement(QWidget& window) {
  QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QLatin1String(kStoreName),
                     QLatin1String(kStoreName));
  settings.beginGroup(QLatin1String(kSection));
  QSize outer = window.frameGeometry().size();
  for (const PlacementKey& key : kKeys) {
    const int pixels = Pixels(ReadTwips(settings, key));
    switch (key.edge) {
      case Edge::kLeft:
        window.move(pixels, window.frameGeometry().y());
        break;
      case Edge::kTop:
        window.move(window.frameGeometry().x(), pixels);
        break;
      case Edge::kWidth:
        outer.setWidth(pixels);
        window.resize(ClientSizeFor(window, outer));
        break;
      case Edge::kHeight:
        outer.setHeight(pixels);
        window.resize(ClientSizeFor(window, outer));
        break;
    }
  }
  if (window.frameGeometry().size() == window.geometry().size()) new OuterSizeAdjuster(window, outer);
}

void SavePlacement(const QWidget& window) {
  const QRect frame = window.frameGeometry();
  QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QLatin1String(kStoreName),
                     QLatin1String(kStoreName));
  settings.beginGroup(QLatin1String(kSection));
  for (const PlacementKey& key : kKeys) {
    int pixels = 0;
    switch (key.edge) {
      case Edge::kLeft: pixels = frame.x(); break;
      case Edge::kTop: pixels = frame.y(); break;
      case Edge::kWidth: pixels = frame.width(); break;
      case Edge::kHeight: pixels = frame.height(); break;
    }
    settings.setValue(QLatin1String(key.name), TwipsText(Twips(pixels)));
  }
  settings.endGroup();
  settings.sync();
  if (settings.status() != QSettings::NoError) {
    const char* reason = settings.status() == QSettings::AccessError ? "The file cannot be written"
                                                                      : "The file is not a settings file";
    qWarning().noquote() << QStringLiteral("Skyloom: ") +
                                save::FailureSentence({save::Action::kSave, settings.fileName(), QLatin1String(reason)});
  }
}

}  // namespace skyloom::app
