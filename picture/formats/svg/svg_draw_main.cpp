// skyloom-svg-draw WIDTH HEIGHT [text]: the program the SVG decoder starts to draw one drawing with Qt Svg (see
// svg_renderer.h). Reads the drawing's text from standard input to its end, draws it over a transparent
// WIDTH x HEIGHT canvas with its view box stretched to it, and writes to standard output either 'U' (Qt
// Svg cannot read it) or 'D', the width and height the drawing states (two 32-bit integers in this
// machine's order) and the canvas, premultiplied ARGB a row at a time, top to bottom. "text" says that the
// drawing holds text, which needs fonts.

#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QSvgRenderer>

#include <malloc.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

bool ReadAll(int file, QByteArray* text) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = read(file, buffer, sizeof buffer);
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text->append(buffer, static_cast<qsizetype>(got));
  }
}

bool WriteAll(int file, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t wrote = write(file, bytes, size);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Never outlives the program that started it, whatever ended that one.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (argc != 3 && argc != 4) return 2;
  // The program runs under a limit of address space (see svg_renderer.h). Threads Qt starts to convert or
  // scale large images would each reserve an arena of 64 MiB and a stack of 8 MiB of it.
  mallopt(M_ARENA_MAX, 1);
  pthread_attr_t thread_defaults;
  if (pthread_attr_init(&thread_defaults) == 0) {
    pthread_attr_setstacksize(&thread_defaults, std::size_t{1} << 20);
    pthread_setattr_default_np(&thread_defaults);
    pthread_attr_destroy(&thread_defaults);
  }
  const int width = std::atoi(argv[1]);
  const int height = std::atoi(argv[2]);
  if (width <= 0 || height <= 0 || width > 4096 || height > 4096) return 2;
  // Text is laid out with the fonts of a GUI application; nothing is ever shown.
  // Only for a drawing that holds text, since starting one costs about as much again as drawing a small
  // drawing (11 of 29 ms).
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int qt_argc = 1;
  std::optional<QGuiApplication> application;
  if (argc == 4 && std::string(argv[3]) == "text") application.emplace(qt_argc, argv);
  QByteArray text;
  if (!ReadAll(STDIN_FILENO, &text)) return 3;
  QSvgRenderer renderer(text);
  if (!renderer.isValid()) {
    const char unreadable = 'U';
    return WriteAll(STDOUT_FILENO, &unreadable, 1) ? 0 : 3;
  }
  QImage canvas(width, height, QImage::Format_ARGB32_Premultiplied);
  if (canvas.isNull()) return 4;
  canvas.fill(Qt::transparent);
  renderer.setAspectRatioMode(Qt::IgnoreAspectRatio);
  {
    QPainter painter(&canvas);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(canvas.size())));
  }
  const char drawn = 'D';
  const std::int32_t stated[2] = {renderer.defaultSize().width(), renderer.defaultSize().height()};
  bool written = WriteAll(STDOUT_FILENO, &drawn, 1) && WriteAll(STDOUT_FILENO, stated, sizeof stated);
  for (int y = 0; written && y < height; ++y) {
    written = WriteAll(STDOUT_FILENO, canvas.constScanLine(y), std::size_t(width) * 4);
  }
  // The program's work is done: the operating system takes back everything at once.
  _exit(written ? 0 : 3);
}
