#!/usr/bin/env bash
# Unpacks Debian's source of the libjpeg-turbo the desktop links (the version of the installed
# libjpeg62-turbo-dev) into DEST, for the page's WebAssembly build of the same decoder. The deb-src lines
# are made from this machine's own deb lines and kept, with apt's lists, in a folder beside DEST: the
# system's apt configuration is never touched.
#   web/libjpeg_source.sh DEST
set -euo pipefail
dest=$1
[ -f "$dest/jdapimin.c" ] && exit 0
version=$(dpkg-query -W -f='${source:Version}' libjpeg62-turbo-dev)
apt_dir=$(dirname "$dest")/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/parts" "$apt_dir/download"
# One-line lists and deb822 files alike: the same archives, for source packages.
{
  for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$list" ] && sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$list"
  done
} > "$apt_dir/parts/deb-src.list"
for sources in /etc/apt/sources.list.d/*.sources; do
  [ -f "$sources" ] || continue
  sed 's/^Types:.*/Types: deb-src/' "$sources" > "$apt_dir/parts/$(basename "$sources")"
done
options=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt_dir/parts"
         -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache" -o APT::Sandbox::User=root)
apt-get "${options[@]}" -qq update
(cd "$apt_dir/download" && apt-get "${options[@]}" -qq source --download-only "libjpeg-turbo=$version")
rm -rf "$dest"
dpkg-source --no-check -x "$apt_dir/download/libjpeg-turbo_${version#*:}.dsc" "$dest" > /dev/null
echo "libjpeg-turbo $version unpacked into $dest"
