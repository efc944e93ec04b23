#pragma once

#include <QString>
#include <QStringView>

namespace skyloom::picture {

// CSS text (an attribute's value, a style attribute or a style sheet) with every url(...) that names
// anything but an element of the drawing itself, url(#id), written as none: what the property named is left
// out, as though it could not be found, even where it is a data: address, whose drawing would be drawn
// uncounted. The text as it stands where there is none.
[[nodiscard]] QString WithoutOutsideUrls(QStringView css);

// The id a property's url(#id) names, as fill, mask or a marker does; empty for any other value.
[[nodiscard]] QStringView NamedElement(QStringView css);

// A style sheet with its @import rules made rules CSS does not know, which it skips: a sheet imported, even
// from a data: address, would style the drawing uncounted.
[[nodiscard]] QString WithoutImports(QStringView sheet);

}  // namespace skyloom::picture
