#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

// The SVG renderer module: Qt Svg's one call for the SVG decoder, in a module of the program's own that the
// decoder opens on the first drawing, so that no other job maps Qt Svg. The module is built with the
// program, by the same compiler against the same Qt, so Qt's types cross between them as they are.

// Draws the drawing `text`, already checked and made self-contained by the decoder, over the whole of
// `canvas`, its view box stretched to it without keeping proportions; `default_size` is the size the
// drawing states. False, with nothing drawn, when Qt Svg cannot read it.
extern "C" __attribute__((visibility("default"))) bool SkyloomDrawSvg(const QByteArray& text, QSize* default_size,
                                                                      QImage* canvas);
