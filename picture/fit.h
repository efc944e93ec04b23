#pragma once

namespace skyloom::picture {

// How a picture of other proportions than the area's is fitted to it. A header of its own, so that the
// command line's options name it without Qt Gui.
enum class Fit {
  kStretch,  // the whole picture, stretched to the area without keeping its proportions
  kCrop,     // the middle of the picture at its own proportions, filling the area
  kPad,      // the whole picture at its own proportions, centred over black
};

}  // namespace skyloom::picture
