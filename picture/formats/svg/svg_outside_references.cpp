/*
 * Scans CSS text for url(...) without parsing the rest of it. One helper finds where a reference
 * ends and what it names; the rewriting and the id lookup both go by whether that name starts with
 * #.
 */
#include "picture/formats/svg/svg_outside_references.h"

#include <algorithm>

namespace skyloom::picture {
namespace {

bool IsSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }

// Where the url( at `open` ends, past its closing parenthesis, and what it names, unquoted.
qsizetype UrlEnd(QStringView css, qsizetype open, QStringView* named) {
  qsizetype at = open + 4;
  while (at < css.size() && IsSpace(css[at])) ++at;
  const qsizetype begin = at;
  if (at < css.size() && (css[at] == u'"' || css[at] == u'\'')) {
    const QChar quote = css[at++];
    while (at < css.size() && css[at] != quote) at += css[at] == u'\\' ? 2 : 1;
    // A backslash as the last character steps one past the end.
    at = std::min(at, css.size());
    *named = css.mid(begin + 1, at - begin - 1);
  }
  while (at < css.size() && css[at] != u')') ++at;
  if (named->isNull()) *named = css.mid(begin, at - begin).trimmed();
  return std::min(at + 1, css.size());
}

}  // namespace

QString WithoutOutsideUrls(QStringView css) {
  qsizetype open = css.indexOf(u"url(", 0, Qt::CaseInsensitive);
  if (open < 0) return css.toString();
  QString out;
  qsizetype copied = 0;
  for (; open >= 0; open = css.indexOf(u"url(", open, Qt::CaseInsensitive)) {
    QStringView named;
    const qsizetype end = UrlEnd(css, open, &named);
    if (!named.startsWith(u'#')) {
      out += css.mid(copied, open - copied);
      out += u"none";
      // Moves only on a replacement, so kept references are copied with the next stretch: "url(#a)
      // url(x)" gives "url(#a) none".
      copied = end;
    }
    open = end;
  }
  out += css.mid(copied);
  return out;
}

QStringView NamedElement(QStringView css) {
  css = css.trimmed();
  if (!css.startsWith(u"url(", Qt::CaseInsensitive)) return {};
  QStringView named;
  UrlEnd(css, 0, &named);
  // A view into `css`, valid only while its text lives; "url(#a) red" gives "a".
  return named.startsWith(u'#') ? named.mid(1) : QStringView();
}

QString WithoutImports(QStringView sheet) {
  QString out = sheet.toString();
  // Replaced everywhere, inside comments and strings too.
  out.replace(QStringLiteral("@import"), QStringLiteral("@left-out-import"), Qt::CaseInsensitive);
  return out;
}

}  // namespace skyloom::picture
