#pragma once

class QWidget;

namespace skyloom::app {

// Applies the main window's stored left, top, width and height (twips) from the settings store.
void RestorePlacement(QWidget& window);

// Stores the main window's current left, top, width and height (twips) in the settings store.
void SavePlacement(const QWidget& window);

}  // namespace skyloom::app
