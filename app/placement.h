#pragma once

#include <optional>

#include <QString>

class QWidget;

namespace skyloom::app {

// The main window's placement lives in the per-user settings store: organization and application
// "Skyloom", native format (on Linux the INI file ~/.config/Skyloom/Skyloom.conf, or under
// $XDG_CONFIG_HOME), section "Settings", keys "MainLeft", "MainTop", "MainWidth" and "MainHeight".
// Each value is the outer frame's left edge, top edge, width or height in twips (15 per pixel),
// stored as decimal text. Tests move the store with QSettings::setPath(NativeFormat, UserScope, ...).

// Applies the stored left, top, width and height to `window`, in that order, as four separate
// changes; an absent value, or one that is not a number, gives its default (1000, 1000, 6500,
// 6500). Nothing is checked against the screen. Called before the window is first shown: the
// position places the outer frame's top-left corner at once; the size is first given to the
// client area and made the outer size as soon as the window system reports the frame around it.
void RestorePlacement(QWidget& window);

// Stores `window`'s current outer frame (what Qt reports, so a maximized window stores its
// maximized frame) as the four values. A store that cannot be written is reported on standard
// error and otherwise ignored: the program still ends.
void SavePlacement(const QWidget& window);

// The stored form of a value in twips: the shortest decimal text that reads back as the same
// single-precision number, with a minus sign when negative and a decimal point only when
// fractional, whatever the locale ("1935", "-60", "7.5").
[[nodiscard]] QString TwipsText(float twips);

// Reads a stored value back; none when the text is not a finite decimal number.
[[nodiscard]] std::optional<float> ParseTwips(const QString& text);

}  // namespace skyloom::app
