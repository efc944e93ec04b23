#!/usr/bin/env bash
# Builds the Debian package of the build with cpack and checks it without installing it: its name,
# every file with its owner and mode and no other, the control fields, with the dependencies that
# dpkg-shlibdeps worked out from the libraries the programs link, and Debian's own checker, lintian,
# which must find no error and no warning.
#   package_test.sh BUILD_DIR SOURCE_DIR LIBDIR
set -uo pipefail
build=$1 source=$2 libdir=$3
. "$source/tests/packaging/packaging_checks.sh" cpack dpkg-deb dpkg-shlibdeps fakeroot file lintian

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack -G DEB"; finish; }
package="$work/package/skyloom_1.0_$(dpkg --print-architecture).deb"
[ -f "$package" ] || { fail "cpack made no $(basename "$package"): $(ls "$work/package")"; finish; }

mkdir "$work/unpacked"
dpkg-deb -x "$package" "$work/unpacked" || fail "dpkg-deb -x"
check_file_list "$work/unpacked" < <(expected_installation | sed 's|^|usr/|')

# Owner root, programs executable, everything else readable by all and written by none but root.
dpkg-deb -c "$package" | while read -r mode owner _ _ _ path; do
  case $path in
    */) expected_mode=drwxr-xr-x ;;
    ./usr/bin/* | ./usr/lib/skyloom/skyloom-svg-draw) expected_mode=-rwxr-xr-x ;;
    *) expected_mode=-rw-r--r-- ;;
  esac
  [ "$owner" = root/root ] || echo "$path belongs to $owner"
  [ "$mode" = "$expected_mode" ] || echo "$path has mode $mode, not $expected_mode"
done >"$work/modes"
[ -s "$work/modes" ] && fail "$(cat "$work/modes")"

lintian --pedantic --info --fail-on error,warning "$package" >"$work/lintian.log" 2>&1 ||
  fail "lintian found errors or warnings: $(grep -E '^[EW]: ' "$work/lintian.log" || cat "$work/lintian.log")"

field() { dpkg-deb -f "$package" "$1"; }
[ "$(field Package)" = skyloom ] || fail "Package: $(field Package)"
[ "$(field Version)" = 1.0 ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = graphics ] || fail "Section: $(field Section)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"
depends=$(field Depends)
# Libraries the programs link, each with the lowest version dpkg-shlibdeps found they need; and the
# packages of what nothing links: Qt's plugins, gdk-pixbuf's SVG loader, and the decoders' libraries opened on
# first use. librsvg and cairo are linked by the SVG drawing program, and Qt Gui by the window and the modules
# the command-line tool opens, which the package holds.
for library in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 librsvg2-2 libcairo2 libisal2; do
  [[ ", $depends," == *", $library (>= "*")"* ]] || fail "Depends lacks $library with its version: $depends"
done
for plugins in qt6-qpa-plugins qt6-image-formats-plugins librsvg2-common libjpeg62-turbo libpng16-16 libheif1 \
  libjxl0.7 libraw20 libtiff6 libwebp7 libwebpdemux2; do
  [[ ", $depends," == *", $plugins,"* ]] || fail "Depends lacks $plugins: $depends"
done
# SVG is drawn by librsvg, no longer by Qt Svg.
[[ $depends == *libqt6svg6* ]] && fail "Depends names Qt Svg, which nothing links: $depends"
# Every JPEG, a camera's preview included, goes through the libjpeg API of libjpeg62-turbo.
[[ $depends == *libturbojpeg* ]] && fail "Depends names TurboJPEG, which nothing opens: $depends"
# Nothing the tests or benchmarks link.
[[ $depends == *gtest* || $depends == *benchmark* ]] && fail "Depends names a test library: $depends"
finish
