/*
 * Checks how the main window's outer frame is kept between runs as four texts in twips, at 15
 * twips to the pixel. A test writes the settings file or leaves it absent, starts a window, closes
 * it, and compares the frame and the file's new content. The file is handled as plain bytes here,
 * so the stored form itself is tested and not just that it can be read back. The last two groups
 * test the conversion between twips and text alone.
 */
#include "app/placement.h"

#include <memory>
#include <optional>

#include <QApplication>
#include <QFile>
#include <QMap>
#include <QDir>

#include <gtest/gtest.h>

#include "app/main_window.h"
#include "mesh/mesh_store.h"
#include "tests/app/settings_sandbox.h"
#include "tests/support/case_name.h"

namespace skyloom::app {
namespace {

using StoredTexts = QMap<QString, QString>;

// Every test gets its own empty settings folder, so nothing of the user's own settings is read
// or overwritten.
class PlacementTest : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so no test runs without its sandbox.
  void SetUp() override { ASSERT_TRUE(settings_dir_.IsValid()); }

  [[nodiscard]] QString SettingsFile() const { return settings_dir_.FilePath(QStringLiteral("Skyloom/Skyloom.conf")); }

  // Writes the settings file as a user or an earlier run would have left it.
  void Store(const QByteArray& settings_text) {
    // QFile creates the file but not its folder, so the folder has to be there first.
    ASSERT_TRUE(QDir().mkpath(settings_dir_.FilePath(QStringLiteral("Skyloom"))));
    QFile file(SettingsFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << file.errorString().toStdString();
    ASSERT_EQ(file.write(settings_text), settings_text.size());
  }

  // A file that is missing or cannot be opened gives the same empty result as an empty file.
  [[nodiscard]] QByteArray SettingsFileBytes() const {
    QFile file(SettingsFile());
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
  }

  // The key=text lines of the "Settings" section, exactly as they stand in the file.
  [[nodiscard]] StoredTexts StoredInSettingsSection() const {
    StoredTexts texts;
    bool in_section = false;
    for (const QByteArray& raw_line : SettingsFileBytes().split('\n')) {
      const QString line = QString::fromUtf8(raw_line).trimmed();
      if (line.startsWith(u'[')) {
        in_section = line == QStringLiteral("[Settings]");
      } else if (in_section && line.contains(u'=')) {
        // The text is everything after the first '=', so a further '=' stays part of it. A key
        // that occurs twice keeps its last text.
        texts.insert(line.section(u'=', 0, 0), line.section(u'=', 1));
      }
    }
    return texts;
  }

  // A program start up to the shown main window, with the frame the window system put around it.
  std::unique_ptr<MainWindow> Start() {
    auto window = std::make_unique<MainWindow>(store_);
    window->show();
    // Lets pending window events through before a test measures the frame or closes the window.
    QApplication::processEvents();
    return window;
  }

  testing::ScopedSettingsFolder settings_dir_;
  mesh::MeshStore store_;
};

// Compared as a whole map, so an extra key in the section fails a test just as a wrong text does.
StoredTexts Texts(const char* left, const char* top, const char* width, const char* height) {
  return {{"MainLeft", left}, {"MainTop", top}, {"MainWidth", width}, {"MainHeight", height}};
}

// Lines come out in key order, MainHeight first, since QMap is sorted.
QByteArray SettingsText(const StoredTexts& texts) {
  QByteArray text = "[Settings]\n";
  for (auto entry = texts.begin(); entry != texts.end(); ++entry) {
    text += entry.key().toUtf8() + '=' + entry.value().toUtf8() + '\n';
  }
  return text;
}

TEST_F(PlacementTest, FirstStartOpensAtTheDefaultsAndStoresWhatItGot) {
  auto window = Start();
  // 1000 twips is 66.7 pixels and 6500 twips 433.3: the nearest whole pixels.
  EXPECT_EQ(window->frameGeometry(), QRect(67, 67, 433, 433));
  window->close();
  // 67 x 15 = 1005 and 433 x 15 = 6495: what is stored is the whole-pixel frame, not the 1000 and
  // 6500 it came from.
  EXPECT_EQ(StoredInSettingsSection(), Texts("1005", "1005", "6495", "6495"));
}

struct RoundTripCase {
  const char* name;
  StoredTexts stored;
  QRect outer_frame;  // pixels
};
SKYLOOM_PRINT_CASE_BY_NAME(RoundTripCase)

class PlacementRoundTrip : public PlacementTest, public ::testing::WithParamInterface<RoundTripCase> {};

// The texts come back unchanged because each one is a multiple of 15: 1935 / 15 = 129 and 129 x 15
// = 1935. A stored 1000 would come back as 1005.
TEST_P(PlacementRoundTrip, ComesBackWhereItWasAndIsStoredAsTheSameTexts) {
  Store(SettingsText(GetParam().stored));
  // Built directly, since Start() would show the window before its position could be read.
  MainWindow window(store_);
  // The position is already in place before the window is first shown.
  EXPECT_EQ(window.pos(), GetParam().outer_frame.topLeft());
  window.show();
  QApplication::processEvents();
  EXPECT_EQ(window.frameGeometry(), GetParam().outer_frame);
  window.close();
  EXPECT_EQ(StoredInSettingsSection(), GetParam().stored);
}

// -60 / 15 = -4 and -30 / 15 = -2: a frame partly off the screen is restored as it was, not moved
// into view.
INSTANTIATE_TEST_SUITE_P(
    Placement, PlacementRoundTrip,
    ::testing::Values(RoundTripCase{"LargerThanTheLayout", Texts("1935", "1200", "10080", "9630"), {129, 80, 672, 642}},
                      RoundTripCase{"PartlyOffTheLeftAndTopEdges", Texts("-60", "-30", "7500", "6000"), {-4, -2, 500, 400}}),
    testing::CaseName());

TEST_F(PlacementTest, MinimizedCloseLeavesTheStoredValuesUntouched) {
  const QByteArray before = SettingsText(Texts("1935", "1200", "10080", "9630"));
  Store(before);
  auto window = Start();
  // Makes the normal placement differ from the stored one, so saving either that or the minimized
  // frame would change the file.
  window->move(300, 200);
  window->showMinimized();
  QApplication::processEvents();
  window->close();
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(SettingsFileBytes(), before);
}

TEST_F(PlacementTest, MaximizedCloseStoresTheMaximizedFrameAndTheNextStartIsNormal) {
  QRect maximized;
  {
    auto window = Start();
    window->showMaximized();
    QApplication::processEvents();
    maximized = window->frameGeometry();
    window->close();
  }
  // The offscreen platform's screen is 800 x 800 pixels.
  ASSERT_EQ(maximized, QRect(0, 0, 800, 800));
  // 800 x 15 = 12000. The section holds these four texts and no maximized flag, so the next start
  // gives a normal window that happens to fill the screen.
  EXPECT_EQ(StoredInSettingsSection(), Texts("0", "0", "12000", "12000"));
  auto window = Start();
  EXPECT_FALSE(window->isMaximized());
  EXPECT_EQ(window->frameGeometry(), maximized);
}

// Each value falls back alone: "left" gives 1000 twips or 67 pixels and the empty height gives
// 6500 or 433, while 1200 and 10080 are still used, as 80 and 672.
TEST_F(PlacementTest, AValueThatIsNotANumberGetsItsDefault) {
  Store(SettingsText(Texts("left", "1200", "10080", "")));
  auto window = Start();
  EXPECT_EQ(window->frameGeometry(), QRect(67, 80, 672, 433));
}

// A Qt message handler is a plain function without a context argument, so it reaches the list to
// fill through this pointer. Null means that nothing is collected.
QStringList* captured_warnings = nullptr;

// Messages of other types are swallowed while this handler is installed.
void CaptureWarning(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtWarningMsg && captured_warnings != nullptr) captured_warnings->append(message);
}

TEST_F(PlacementTest, AStoreThatCannotBeWrittenWarnsAndTheWindowStillCloses) {
  // A plain file where the settings folder belongs: no write can succeed, not even as root.
  QFile blocker(settings_dir_.FilePath(QStringLiteral("Skyloom")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  auto window = Start();

  QStringList warnings;
  captured_warnings = &warnings;
  // Installed after Start(), so only warnings from the close are counted. Handler and pointer are
  // both put back before `warnings` goes out of scope.
  const QtMessageHandler previous = qInstallMessageHandler(CaptureWarning);
  window->close();
  qInstallMessageHandler(previous);
  captured_warnings = nullptr;

  EXPECT_FALSE(window->isVisible());
  ASSERT_EQ(warnings.size(), 1);
  EXPECT_EQ(warnings[0], QStringLiteral("Skyloom: Cannot save %1: The file cannot be written")
                             .arg(SettingsFile()));
}

struct TextCase {
  const char* name;
  float twips;
  const char* text;
};
SKYLOOM_PRINT_CASE_BY_NAME(TextCase)

class TwipsTextForm : public ::testing::TestWithParam<TextCase> {};

TEST_P(TwipsTextForm, IsTheShortestPlainDecimal) {
  EXPECT_EQ(TwipsText(GetParam().twips), QLatin1String(GetParam().text));
  // Parsing the text must give the number back. NegativeZero passes although "0" has lost the
  // sign, because 0.0f and -0.0f compare equal.
  EXPECT_EQ(ParseTwips(QLatin1String(GetParam().text)), GetParam().twips);
}

INSTANTIATE_TEST_SUITE_P(Placement, TwipsTextForm,
                         ::testing::Values(TextCase{"Whole", 1935.0f, "1935"}, TextCase{"Negative", -60.0f, "-60"},
                                           TextCase{"Zero", 0.0f, "0"}, TextCase{"NegativeZero", -0.0f, "0"},
                                           TextCase{"Fractional", 7.5f, "7.5"},
                                           TextCase{"NegativeFractional", -0.25f, "-0.25"},
                                           // No exponent and no thousands separator, however large.
                                           TextCase{"Large", 1.0e8f, "100000000"},
                                           TextCase{"Million", 1000000.0f, "1000000"}),
                         testing::CaseName());

struct ParseCase {
  const char* name;
  const char* text;
  // Empty when the text has to be treated as if no value were stored.
  std::optional<float> twips;
};
SKYLOOM_PRINT_CASE_BY_NAME(ParseCase)

class StoredText : public ::testing::TestWithParam<ParseCase> {};

TEST_P(StoredText, ReadsAsANumberOrAsAbsent) {
  EXPECT_EQ(ParseTwips(QString::fromUtf8(GetParam().text)), GetParam().twips);
}

// Spaces around the number are allowed, but anything else refuses the whole text: "1200px" is not
// read as 1200. 1e39 fits a double but lies above the largest float, about 3.4e38, so it is
// refused instead of becoming infinite.
INSTANTIATE_TEST_SUITE_P(Placement, StoredText,
                         ::testing::Values(ParseCase{"Plain", "10080", 10080.0f},
                                           ParseCase{"Negative", "-60", -60.0f},
                                           ParseCase{"Fractional", "1000.5", 1000.5f},
                                           ParseCase{"SurroundedBySpaces", " 1200 ", 1200.0f},
                                           ParseCase{"Empty", "", std::nullopt},
                                           ParseCase{"Word", "left", std::nullopt},
                                           ParseCase{"WithAUnit", "1200px", std::nullopt},
                                           ParseCase{"DecimalComma", "7,5", std::nullopt},
                                           ParseCase{"ThousandsSeparator", "1,935", std::nullopt},
                                           ParseCase{"Infinite", "inf", std::nullopt},
                                           ParseCase{"NotANumber", "nan", std::nullopt},
                                           ParseCase{"TooLargeForSinglePrecision", "1e39", std::nullopt}),
                         testing::CaseName());

}  // namespace
}  // namespace skyloom::app
