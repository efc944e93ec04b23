#!/usr/bin/env bash
# Installs the build into a temporary prefix with --strip and checks what a desktop gets: every
# file and no other, stripped programs that run from there, a launcher and metainfo that pass their
# validators, a file type that tells a real background file by its content from a random one, a
# thumbnailer that draws a PNG of the size asked for, manual pages that hold every line of --help,
# and completion for every option --help lists.
#   install_tree_test.sh BUILD_DIR SOURCE_DIR LIBDIR
set -uo pipefail
build=$1 source=$2 libdir=$3
. "$source/tests/packaging/packaging_checks.sh" desktop-file-validate appstreamcli update-mime-database xdg-mime \
  mimetype groff readelf bash zsh

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" --strip >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "cmake --install"; finish; }
check_file_list "$prefix" < <(expected_installation)

for program in skyloom skyloom-cli; do
  readelf -S "$prefix/bin/$program" | grep -q '\.symtab' && fail "$program is not stripped"
done
[ "$("$prefix/bin/skyloom-cli" --version)" = "skyloom-cli 1.0" ] || fail "the installed skyloom-cli --version"
[ "$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/skyloom" --version)" = "skyloom 1.0" ] ||
  fail "the installed skyloom --version without a display"
# A prefix other than the one the build was configured for: the programs find their SVG drawing program there.
printf '%s\n' "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 4 3'><rect width='4' height='3' fill='#C03020'/></svg>" \
  >"$work/drawing.svg"
"$prefix/bin/skyloom-cli" convert "$work/drawing.svg" -o "$work/drawing.BTG" 2>"$work/svg.log" ||
  { cat "$work/svg.log"; fail "skyloom-cli convert of an SVG drawing from the installation"; }
# and the module of Qt's readers, for a picture only Qt reads (XPM), though nothing links Qt Gui at start.
printf '%s\n' '/* XPM */' 'static char *picture[] = {' '"4 3 2 1",' '"a c #C03020",' '"b c #204060",' '"aabb",' \
  '"abab",' '"bbaa"' '};' >"$work/picture.xpm"
"$prefix/bin/skyloom-cli" convert "$work/picture.xpm" -o "$work/picture.BTG" 2>"$work/xpm.log" ||
  { cat "$work/xpm.log"; fail "skyloom-cli convert of an XPM picture from the installation"; }
# A sanitized build maps Qt Gui at start on purpose (see cli/CMakeLists.txt).
if ! grep -qx 'SKYLOOM_SANITIZE:BOOL=ON' "$build/CMakeCache.txt"; then
  readelf -d "$prefix/bin/skyloom-cli" | grep -q 'NEEDED.*libQt6Gui' && fail "skyloom-cli links Qt Gui at start"
fi

desktop-file-validate "$prefix/share/applications/org.skyloom.Skyloom.desktop" || fail "desktop-file-validate"
grep -qx 'Exec=skyloom %f' "$prefix/share/applications/org.skyloom.Skyloom.desktop" || fail "the launcher's Exec line"
appstreamcli validate --no-net "$prefix/share/metainfo/org.skyloom.Skyloom.metainfo.xml" >"$work/appstream.log" 2>&1 ||
  { cat "$work/appstream.log"; fail "appstreamcli validate --no-net"; }
# No address is named that the project has not published.
grep -E '<url|<screenshot' "$prefix/share/metainfo/org.skyloom.Skyloom.metainfo.xml" &&
  fail "the metainfo names a home page or screenshot though none is set"

# The file type, seen only through this prefix's MIME database, as xdg-mime sees it on a desktop.
update-mime-database "$prefix/share/mime" >"$work/mime.log" 2>&1 || { cat "$work/mime.log"; fail "update-mime-database"; }
"$prefix/bin/skyloom-cli" convert "$source/app/resources/galaxy.jpg" -o "$work/galaxy.BTG" 2>"$work/convert.log" ||
  { cat "$work/convert.log"; fail "skyloom-cli convert"; }
cp "$work/galaxy.BTG" "$work/lower.btg"
cp "$work/galaxy.BTG" "$work/background.data"
head -c 66188 /dev/urandom >"$work/noise.data"
printf '\001\006\000\000' | dd of="$work/noise.data" conv=notrunc status=none  # never the header's first field
filetype() {
  env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION -u GNOME_DESKTOP_SESSION_ID \
    XDG_DATA_DIRS="$prefix/share" XDG_DATA_HOME="$work/no-user-data" xdg-mime query filetype "$1"
}
for name in galaxy.BTG lower.btg background.data; do
  [ "$(filetype "$work/$name")" = "application/x-skyloom-background" ] || fail "$name is seen as $(filetype "$work/$name")"
done
[ "$(filetype "$work/noise.data")" != "application/x-skyloom-background" ] || fail "a random file is seen as a background file"

# The thumbnailer's own command line, with the size a file manager asks for.
exec_line=$(sed -n 's/^Exec=//p' "$prefix/share/thumbnailers/skyloom.thumbnailer")
grep -qx 'MimeType=application/x-skyloom-background;' "$prefix/share/thumbnailers/skyloom.thumbnailer" ||
  fail "the thumbnailer's MimeType line"
command_line=${exec_line//%i/$work/galaxy.BTG}
command_line=${command_line//%o/$work/thumbnail.png}
command_line=${command_line//%s/128}
PATH="$prefix/bin:$PATH" sh -c "$command_line" || fail "the thumbnailer command: $command_line"
# A PNG starts with its signature; the header chunk then holds width and height, big-endian.
[ "$(od -An -tx1 -N8 "$work/thumbnail.png" | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "the thumbnail is not a PNG"
[ "$(od -An -tu1 -j16 -N8 "$work/thumbnail.png" | tr -s ' ' | sed 's/^ //')" = "0 0 0 128 0 0 0 96" ] ||
  fail "the thumbnail is not 128 x 96 pixels"

# Manual pages: no roff warnings, and every line of every --help is in the page, words in order.
squeeze() { tr -s ' \t\n' '   ' | sed 's/^ //; s/ $//'; }
check_manual() {
  local page=$1
  shift
  zcat "$page" >"$work/page.1" || { fail "$page is not gzipped"; return; }
  groff -man -ww -z "$work/page.1" 2>"$work/groff.log" && [ ! -s "$work/groff.log" ] || fail "$page: $(cat "$work/groff.log")"
  # As man shows it on a terminal 80 columns wide (it sets lines of 78).
  groff -man -Tascii -rLL=78n -rLT=78n -P-cbu "$work/page.1" 2>/dev/null | awk 'length > 80' >"$work/wide-lines"
  [ -s "$work/wide-lines" ] && fail "$page has lines wider than 80 columns: $(head -n3 "$work/wide-lines")"
  groff -man -Tascii -P-cbu "$work/page.1" 2>/dev/null | squeeze >"$work/page.txt"
  "$@" --help | while IFS= read -r line; do
    line=${line#Usage: }
    [[ $line =~ ^[A-Z][A-Za-z\ ]*:$ ]] && line=${line%:}
    line=$(printf '%s' "$line" | squeeze)
    [ -z "$line" ] && continue
    grep -qiF -- "$line" "$work/page.txt" || echo "$page lacks the line of $* --help: $line"
  done >"$work/missing-lines"
  [ -s "$work/missing-lines" ] && fail "$(cat "$work/missing-lines")"
}
check_manual "$prefix/share/man/man1/skyloom.1.gz" "$prefix/bin/skyloom"
for command in "" convert inspect render; do
  check_manual "$prefix/share/man/man1/skyloom-cli.1.gz" "$prefix/bin/skyloom-cli" $command
done

# Completion: each command offers exactly the options its --help lists.
bash_completion="$prefix/share/bash-completion/completions/skyloom-cli"
zsh_completion="$prefix/share/zsh/vendor-completions/_skyloom-cli"
bash -n "$bash_completion" || fail "bash completion syntax"
zsh -n "$zsh_completion" || fail "zsh completion syntax"
options_in_help() {
  "$prefix/bin/skyloom-cli" "$1" --help | sed -n '/^Options:/,/^$/p' | grep -oE -- '^ +(-[a-z0-9], )?--[a-z][a-z-]*' |
    tr ', ' '\n\n' | grep . | LC_ALL=C sort -u
}
for command in convert inspect render; do
  options_in_help "$command" >"$work/help-options"
  sed -n "s/^ *$command) options=\"\\(.*\\)\" ;;/\\1/p" "$bash_completion" | tr ' ' '\n' | grep . | LC_ALL=C sort -u >"$work/bash-options"
  sed -n "/^ *$command)\$/,/;;/p" "$zsh_completion" | grep -oE -- '-{1,2}[a-z0-9][a-z-]*[[,}]' | tr -d '[,}' |
    LC_ALL=C sort -u >"$work/zsh-options"
  for shell in bash zsh; do
    diff "$work/help-options" "$work/$shell-options" >/dev/null ||
      fail "$shell completion of $command offers $(tr '\n' ' ' <"$work/$shell-options")but --help lists $(tr '\n' ' ' <"$work/help-options")"
  done
done
finish
