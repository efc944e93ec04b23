/*
 * Turns a drop into either a path or a refusal, checking the URL count first, then that the one
 * URL is a local file, then that it is no folder.
 */
#include "app/picture_drop.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include "save/failure.h"

namespace skyloom::app {

PictureDrop ReadPictureDrop(const QMimeData& data) {
  const QList<QUrl> urls = data.hasUrls() ? data.urls() : QList<QUrl>();
  if (urls.size() > 1) {
    return {{}, QStringLiteral("Cannot load %1 files at once: Drop one picture file at a time").arg(urls.size())};
  }
  if (urls.isEmpty() || !urls.front().isLocalFile() || urls.front().toLocalFile().isEmpty()) {
    return {{}, QStringLiteral("Cannot load what was dropped: Only a picture file can be dropped onto the window")};
  }
  const QString path = urls.front().toLocalFile();
  // isDir is also false for a path that does not exist, so that path is accepted here.
  if (QFileInfo(path).isDir()) {
    return {{}, save::FailureSentence({save::Action::kLoad, path, QStringLiteral("It is a folder, not a picture file")})};
  }
  return {path, {}};
}

}  // namespace skyloom::app
