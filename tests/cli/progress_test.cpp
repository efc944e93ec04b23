#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "cli/convert_progress.h"
#include "tests/cli/test_files.h"
#include "tests/support/case_name.h"

namespace skyloom::testing {
namespace {

using cli::ProgressCounts;
using std::chrono::duration;

struct LineCase {
  std::string name;
  ProgressCounts counts;
  double elapsed_seconds;
  int columns;
  QString expected;
};
SKYLOOM_PRINT_CASE_BY_NAME(LineCase)

class BarLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(BarLine, FitsTheTerminal) {
  const LineCase& row = GetParam();
  const QString line = cli::ProgressLine(row.counts, duration<double>(row.elapsed_seconds), row.columns);
  EXPECT_EQ(line.toStdString(), row.expected.toStdString());
  EXPECT_LE(line.size(), row.columns - 3);
}

QString Marks(int filled, int empty) { return QString(filled, u'#') + QString(empty, u'.'); }

// Worked by hand: 41 pictures in 10 seconds are 4.1 a second, and the 159 left take 38.8 seconds,
// shown rounded up. The bar takes the columns the text leaves, less two for the terminal's echo of
// Ctrl-C and one so the line never wraps, and 41/200 of its marks are filled, rounded down.
INSTANTIATE_TEST_SUITE_P(
    Widths, BarLine,
    ::testing::Values(
        LineCase{"Eighty", {200, 41, 0, 0}, 10.0, 80, "[" + Marks(10, 40) + "] 41/200  4.1/s  0:39 left"},
        LineCase{"Thirty", {200, 41, 0, 0}, 10.0, 30, "[" + Marks(1, 7) + "] 41/200 0:39 left"},
        LineCase{"TwoHundred", {200, 41, 0, 0}, 10.0, 200, "[" + Marks(34, 136) + "] 41/200  4.1/s  0:39 left"},
        LineCase{"EightyWithFailures", {200, 39, 2, 0}, 10.0, 80, "[" + Marks(8, 32) + "] 41/200, 2 failed  4.1/s  0:39 left"},
        LineCase{"ThirtyWithFailures", {200, 39, 2, 0}, 10.0, 30, "[" + Marks(1, 7) + "] 41/200 0:39 left"},
        LineCase{"SkippedAreDoneButNotInTheRate", {200, 20, 0, 21}, 10.0, 80,
                 "[" + Marks(7, 31) + "] 41/200, 21 skipped  2.0/s  1:20 left"},
        LineCase{"NothingDoneYet", {200, 0, 0, 0}, 0.5, 30, "[" + Marks(0, 19) + "] 0/200"},
        LineCase{"TooNarrowForABar", {200, 41, 0, 0}, 10.0, 12, "41/200"},
        LineCase{"Hours", {10000, 10, 0, 0}, 10.0, 80, "[" + Marks(0, 45) + "] 10/10000  1.0/s  2:46:30 left"},
        LineCase{"FastBatch", {200, 150, 0, 0}, 10.0, 50, "[" + Marks(15, 5) + "] 150/200  15/s  0:04 left"},
        LineCase{"Finished", {3, 3, 0, 0}, 1.0, 30, "[" + Marks(10, 0) + "] 3/3  0:00 left"}),
    testing::CaseName());

TEST(BarLineAtEveryWidth, NeverWraps) {
  const ProgressCounts counts{123456, 65432, 1234, 5678};
  for (int columns = 1; columns <= 250; ++columns) {
    const QString line = cli::ProgressLine(counts, duration<double>(4321.0), columns);
    EXPECT_LE(line.size(), std::max(columns - 3, 1)) << columns << " columns: " << line.toStdString();
  }
}

// What the program writes to the terminal on `master`, appended to `bytes`, until it closes or,
// when given, until `enough` says so.
void ReadTerminal(int master, QByteArray& bytes, const std::function<bool(const QByteArray&)>& enough = {}) {
  char buffer[4096];
  while (!enough || !enough(bytes)) {
    pollfd wanted{master, POLLIN, 0};
    if (poll(&wanted, 1, 120000) <= 0) break;
    const ssize_t got = read(master, buffer, sizeof buffer);
    if (got <= 0) break;
    bytes.append(buffer, got);
  }
}

QByteArray ReadAll(int master) {
  QByteArray bytes;
  ReadTerminal(master, bytes);
  return bytes;
}

// `skyloom-cli convert . -j 1` started in `folder`, its standard error on a new pseudo-terminal of
// `columns` columns; what it shows there is read from `master`.
void StartConvertOnTerminal(QProcess& process, const QString& folder, unsigned short columns, int& master) {
  int terminal = -1;
  winsize size{};
  size.ws_col = columns;
  size.ws_row = 24;
  ASSERT_EQ(openpty(&master, &terminal, nullptr, nullptr, &size), 0);
  process.setWorkingDirectory(folder);
  process.setChildProcessModifier([terminal] { dup2(terminal, STDERR_FILENO); });
  process.start(QStringLiteral(SKYLOOM_CLI_PATH), {"convert", ".", "-j", "1"});
  ASSERT_TRUE(process.waitForStarted());
  close(terminal);
}

TEST(BarOnATerminal, IsDrawnAtItsWidthAndCleared) {
  QTemporaryDir folder;
  for (int k = 0; k < 12; ++k) SavePicture(WavesPicture(64, 48), folder.filePath(QString("p%1.png").arg(k)), "png");
  QProcess process;
  int master = -1;
  StartConvertOnTerminal(process, folder.path(), 30, master);
  if (HasFatalFailure()) return;
  const QString shown = QString::fromUtf8(ReadAll(master));
  close(master);
  ASSERT_TRUE(process.waitForFinished(120000));
  EXPECT_EQ(process.exitCode(), 0);

  // Each drawing starts by going back to the start of the line and erasing it.
  const QStringList drawings = shown.split(QStringLiteral("\r\x1b[K"));
  ASSERT_GE(drawings.size(), 3) << shown.toStdString();
  EXPECT_TRUE(drawings.front().isEmpty());
  const QRegularExpression bar("^\\[[#.]{8,}\\] \\d+/12( .*)?$");
  for (qsizetype k = 1; k + 1 < drawings.size(); ++k) {
    EXPECT_TRUE(bar.match(drawings[k]).hasMatch()) << drawings[k].toStdString();
    EXPECT_LE(drawings[k].size(), 27) << drawings[k].toStdString();
  }
  // The bar is erased before the summary.
  EXPECT_EQ(drawings.back().trimmed().toStdString(), "Converted 12 pictures");
}

// The rows a terminal of `columns` columns shows for `bytes`: printable text with automatic
// wrapping, carriage return, line feed, and "erase to the end of the line". Enough of a terminal to
// see what is left on screen.
QStringList ScreenRows(const QByteArray& bytes, int columns) {
  QStringList rows{QString()};
  qsizetype row = 0;
  int column = 0;
  bool wrap_pending = false;
  for (qsizetype k = 0; k < bytes.size(); ++k) {
    const char c = bytes[k];
    if (c == '\r') {
      column = 0;
      wrap_pending = false;
    } else if (c == '\n') {
      if (++row == rows.size()) rows.append(QString());
      wrap_pending = false;
    } else if (c == '\x1b' && bytes.mid(k, 3) == "\x1b[K") {
      rows[row].truncate(column);
      k += 2;
    } else if (static_cast<unsigned char>(c) >= 0x20) {
      if (wrap_pending) {
        if (++row == rows.size()) rows.append(QString());
        column = 0;
        wrap_pending = false;
      }
      QString& text = rows[row];
      if (text.size() < column + 1) text = text.leftJustified(column + 1);
      text[column] = QLatin1Char(c);
      if (++column == columns) {
        column = columns - 1;
        wrap_pending = true;
      }
    }
  }
  return rows;
}

// Ctrl-C typed on the terminal that runs the batch: the terminal echoes "^C" after the bar, and the
// program then clears the bar's line before it says what was done. The bar leaves room for the echo;
// had the echo wrapped onto a new line, the clearing would hit that line and the bar stay above.
TEST(BarOnATerminal, IsClearedWhenCtrlCIsTyped) {
  QTemporaryDir folder;
  SavePicture(WavesPicture(1600, 1200), folder.filePath("p0.png"), "png");
  for (int k = 1; k < 400; ++k) ASSERT_TRUE(QFile::copy(folder.filePath("p0.png"), folder.filePath(QString("p%1.png").arg(k))));
  int master = -1;
  int terminal = -1;
  winsize size{};
  size.ws_col = 80;
  size.ws_row = 24;
  ASSERT_EQ(openpty(&master, &terminal, nullptr, nullptr, &size), 0);
  QProcess process;
  process.setWorkingDirectory(folder.path());
  // The terminal becomes the program's controlling terminal, so that typing Ctrl-C there sends it
  // SIGINT, as in a shell.
  process.setChildProcessModifier([terminal] {
    setsid();
    ioctl(terminal, TIOCSCTTY, 0);
    dup2(terminal, STDERR_FILENO);
  });
  process.start(QStringLiteral(SKYLOOM_CLI_PATH), {"convert", ".", "-j", "1", "-d", "out"});
  ASSERT_TRUE(process.waitForStarted());
  close(terminal);
  QByteArray bytes;
  ReadTerminal(master, bytes, [](const QByteArray& shown) { return shown.contains("/400  "); });
  ASSERT_EQ(write(master, "\x03", 1), 1);
  ReadTerminal(master, bytes);
  close(master);
  ASSERT_TRUE(process.waitForFinished(120000));
  EXPECT_EQ(process.exitCode(), 130);

  ASSERT_TRUE(bytes.contains("^C")) << "the terminal did not echo Ctrl-C: " << bytes.toStdString();
  const QStringList rows = ScreenRows(bytes, 80);
  const QRegularExpression bar("\\[[#.]{8,}\\]");
  for (const QString& row : rows) EXPECT_FALSE(bar.match(row).hasMatch()) << "left on screen: " << row.toStdString();
  EXPECT_TRUE(rows.filter(QRegularExpression("^Stopped: converted \\d+ of 400 pictures")).size() == 1)
      << rows.join('\n').toStdString();
}

TEST(BarOnATerminal, FollowsAResize) {
  QTemporaryDir folder;
  SavePicture(WavesPicture(64, 48), folder.filePath("p0.png"), "png");
  for (int k = 1; k < 200; ++k) ASSERT_TRUE(QFile::copy(folder.filePath("p0.png"), folder.filePath(QString("p%1.png").arg(k))));
  QProcess process;
  int master = -1;
  StartConvertOnTerminal(process, folder.path(), 200, master);
  if (HasFatalFailure()) return;
  // The first drawing, at the start, is as wide as the terminal; then the window narrows.
  QByteArray bytes;
  ReadTerminal(master, bytes, [](const QByteArray& shown) { return shown.contains("] 0/200"); });
  winsize narrower{};
  narrower.ws_col = 40;
  narrower.ws_row = 24;
  ASSERT_EQ(ioctl(master, TIOCSWINSZ, &narrower), 0);
  ReadTerminal(master, bytes);
  close(master);
  ASSERT_TRUE(process.waitForFinished(120000));
  EXPECT_EQ(process.exitCode(), 0);

  const QStringList drawings = QString::fromUtf8(bytes).split(QStringLiteral("\r\x1b[K"));
  ASSERT_GE(drawings.size(), 3);
  EXPECT_EQ(drawings[1].size(), 197) << drawings[1].toStdString();
  // The last drawing, when every picture is done, comes after the resize.
  const QString last = drawings[drawings.size() - 2];
  EXPECT_TRUE(last.startsWith("[") && last.contains("200/200")) << last.toStdString();
  EXPECT_EQ(last.size(), 37) << last.toStdString();
}

}  // namespace
}  // namespace skyloom::testing
