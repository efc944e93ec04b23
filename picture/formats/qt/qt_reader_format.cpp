#include "picture/formats/qt/qt_reader_format.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QList>
#include <QPluginLoader>

#include <algorithm>
#include <array>
#include <utility>

#include "picture/formats/qt/qt_readers.h"
#include "picture/libraries/library_diagnostics.h"

namespace skyloom::picture {
namespace {

// The readers built into Qt Gui, in the order Qt tries them after its plugins.
constexpr std::array<const char*, 7> kBuiltIn = {"png", "bmp", "ppm", "pgm", "pbm", "xbm", "xpm"};

// Names of one reader that Qt lists beside its own: the name Qt recognises the data by is the first.
constexpr std::array<std::pair<const char*, const char*>, 2> kAliases = {{{"jpg", "jpeg"}, {"tif", "tiff"}}};

bool IsBuiltIn(const QByteArray& format) {
  return std::any_of(kBuiltIn.begin(), kBuiltIn.end(), [&format](const char* name) { return format == name; });
}

bool IsAlias(const QByteArray& format) {
  return std::any_of(kAliases.begin(), kAliases.end(), [&format](const auto& alias) { return format == alias.first; });
}

// The names of the picture plugins installed, each plugin's read from its metadata, which Qt reads from
// the file without loading it (QImageReader::supportedImageFormats loads every plugin). Aliases are left out
// unless `with_aliases`.
QList<QByteArray> PluginFormats(bool with_aliases) {
  QList<QByteArray> formats;
  for (const QString& folder : QCoreApplication::libraryPaths()) {
    const QDir plugins(folder + QStringLiteral("/imageformats"));
    for (const QFileInfo& file : plugins.entryInfoList(QDir::Files, QDir::Name)) {
      if (!QLibrary::isLibrary(file.fileName())) continue;
      const QJsonArray keys = QPluginLoader(file.absoluteFilePath())
                                  .metaData()
                                  .value(QStringLiteral("MetaData"))
                                  .toObject()
                                  .value(QStringLiteral("Keys"))
                                  .toArray();
      if (keys.contains(QStringLiteral("svg")) || keys.contains(QStringLiteral("svgz"))) continue;
      for (const auto& key : keys) {
        const QByteArray format = key.toString().toLatin1();
        if (!format.isEmpty() && !IsBuiltIn(format) && (with_aliases || !IsAlias(format)) && !formats.contains(format)) {
          formats.append(format);
        }
      }
    }
  }
  return formats;
}

// Every reader to ask, in the order to ask them; worked out once.
const QList<QByteArray>& ReadersToAsk() {
  static const QList<QByteArray> readers = [] {
    QList<QByteArray> formats = PluginFormats(false);
    for (const char* name : kBuiltIn) formats.append(QByteArray(name));
    return formats;
  }();
  return readers;
}

}  // namespace

QList<QByteArray> QtReaderNames() {
  QList<QByteArray> names = PluginFormats(true);
  for (const char* name : kBuiltIn) names.append(QByteArray(name));
  return names;
}

QByteArray QtReaderFormat(std::span<const unsigned char> data) {
  const QtReaders* qt = LoadQtReaders();
  if (qt == nullptr) return {};
  // Some readers print a line of their own for data they do not recognise.
  const QuietDiagnostics quiet;
  return qt->first_reader(data, ReadersToAsk());
}

}  // namespace skyloom::picture
