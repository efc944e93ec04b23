# Checks that every include among the loader's sources runs down its layers, never up:
#   0  picture/load_error.h, area_size.h, pixel_size.h   the words every layer shares
#   1  picture/input/, picture/limits/, picture/libraries/
#   2  picture/pipeline/
#   3  picture/decode_contract.*                   what a decoder is asked and what it gives back
#   4  picture/formats/                             a family may include another it contains (a camera
#                                                   file's JPEG preview, an icon's PNG)
#   5  picture/format_table.*
#   6  picture/picture_loader.*, picture/surface_picture.*
# The loader needs nothing of Qt Gui (its image types included), so that a program that loads pictures
# starts without it: only the module of Qt's readers and the edge where a QImage meets the pipeline, which
# the module, the window and the tests link, use it, and the SVG drawing program, a program of its own.
# Run as: cmake -DSOURCE_DIR=<project> -P include_layers.cmake
# The layers, lowest first: the pattern of a layer's paths, in the order of the table above.
set(layers
  "^picture/(load_error|area_size|pixel_size)\\.h$"
  "^picture/(input|limits|libraries)/"
  "^picture/pipeline/"
  "^picture/decode_[a-z_]+\\.(h|cpp)$"
  "^picture/formats/"
  "^picture/format_table\\."
  "^picture/(picture_loader|surface_picture)\\.")

function(layer_of path out)
  set(layer 0)
  foreach(pattern IN LISTS layers)
    if(path MATCHES "${pattern}")
      set(${out} ${layer} PARENT_SCOPE)
      return()
    endif()
    math(EXPR layer "${layer} + 1")
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

set(with_qt_gui "^picture/formats/(qimage_edge\\.(h|cpp)|qt/qt_readers_module\\.cpp|svg/svg_draw_main\\.cpp)$")
set(qt_gui_headers "QImage|QImageReader|QImageWriter|QImageIOHandler|QPixelFormat|QColor|QPainter|QTransform|QRgb|QGuiApplication|QFont")

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/picture/*.h ${SOURCE_DIR}/picture/*.cpp)
set(upward "")
foreach(source IN LISTS sources)
  layer_of(${source} from)
  if(from STREQUAL "")
    list(APPEND upward "${source} sits in no layer")
    continue()
  endif()
  if(NOT source MATCHES "${with_qt_gui}")
    file(STRINGS ${SOURCE_DIR}/${source} gui_includes REGEX "^#include <(${qt_gui_headers})>")
    foreach(line IN LISTS gui_includes)
      list(APPEND upward "${source} uses Qt Gui: ${line}")
    endforeach()
  endif()
  file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^#include \"picture/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" included "${line}")
    layer_of(${included} to)
    if(to STREQUAL "" OR to GREATER from)
      list(APPEND upward "${source} (layer ${from}) includes ${included} (layer ${to})")
    endif()
  endforeach()
endforeach()
if(upward)
  list(JOIN upward "\n  " lines)
  message(FATAL_ERROR "Includes that run up the loader's layers, or reach Qt Gui where it has no place:\n  ${lines}")
endif()
list(LENGTH sources count)
message(STATUS "Every include of the loader's ${count} sources runs down its layers")
