# Sourced by the installation tests. Defines `work` (a temporary folder, removed at exit), `fail`
# (notes a failure and goes on, so that one run lists every fault), `finish` (the exit status), and
# exits 77 (skipped) when a tool the test needs is missing.

for tool in "$@"; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

finish() {
  [ "$failures" -eq 0 ] && { echo "passed"; exit 0; }
  echo "$failures check(s) failed"
  exit 1
}

# The files under a folder, one relative path a line, sorted.
files_under() {
  (cd "$1" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort)
}

# Compares the files under a folder with the expected list on standard input; called with the list
# redirected into it rather than piped, so that what it notes with `fail` counts.
check_file_list() {
  LC_ALL=C sort >"$work/expected-files"
  files_under "$1" >"$work/actual-files"
  if ! diff -u "$work/expected-files" "$work/actual-files" >"$work/file-list.diff"; then
    fail "the installed files differ from the expected list (- missing, + unexpected):"
    sed -n '3,$p' "$work/file-list.diff" | grep '^[-+]'
  fi
}

# Every file of the installation below its prefix: both programs, the SVG drawing program they start and the
# command-line tool's Qt Gui module and the module of Qt's image readers they open, from the library folder
# `libdir` (set by the test, as the build configured it), and what the desktop reads.
expected_installation() {
  local size
  echo "$libdir/skyloom/skyloom-svg-draw"
  echo "$libdir/skyloom/cli/skyloom-cli-gui.so"
  echo "$libdir/skyloom/picture/skyloom-qt-readers.so"
  cat <<'LIST'
bin/skyloom
bin/skyloom-cli
share/applications/org.skyloom.Skyloom.desktop
share/bash-completion/completions/skyloom-cli
share/doc/skyloom/README.md
share/doc/skyloom/changelog.gz
share/doc/skyloom/copyright
share/icons/hicolor/scalable/apps/org.skyloom.Skyloom.svg
share/icons/hicolor/scalable/mimetypes/application-x-skyloom-background.svg
share/man/man1/skyloom-cli.1.gz
share/man/man1/skyloom.1.gz
share/metainfo/org.skyloom.Skyloom.metainfo.xml
share/mime/packages/org.skyloom.Skyloom.xml
share/thumbnailers/skyloom.thumbnailer
share/zsh/vendor-completions/_skyloom-cli
LIST
  for size in 16 24 32 48 64 128 256 512; do
    echo "share/icons/hicolor/${size}x${size}/apps/org.skyloom.Skyloom.png"
    echo "share/icons/hicolor/${size}x${size}/mimetypes/application-x-skyloom-background.png"
  done
}
