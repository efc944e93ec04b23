#!/usr/bin/env bash
# Unpacks Debian's source of the libjpeg-turbo the desktop links (the version of the installed
# libjpeg62-turbo-dev) into DEST, for the page's WebAssembly build of the same decoder. The deb-src lines
# are made from this machine's own deb lines and kept, with apt's lists, in a folder beside DEST: the
# system's apt configuration is never touched.
#   web/libjpeg_source.sh DEST
set -euo pipefail
dest=$1
version=$(dpkg-query -W -f='${source:Version}' libjpeg62-turbo-dev)
# Fetched once for each version: the stamp names the one unpacked.
[ -f "$dest/jdapimin.c" ] && [ "$(cat "$dest/.debian-version" 2>/dev/null)" = "$version" ] && exit 0
mkdir -p "$(dirname "$dest")"
# apt takes relative paths from its own folder.
apt_dir=$(cd "$(dirname "$dest")" && pwd)/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/parts" "$apt_dir/download"
: > "$apt_dir/none.list"
# One-line lists and deb822 files alike: the same archives, for source packages.
: > "$apt_dir/parts/deb-src.list"
for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  if [ -f "$list" ]; then sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$list" >> "$apt_dir/parts/deb-src.list"; fi
done
for sources in /etc/apt/sources.list.d/*.sources; do
  if [ -f "$sources" ]; then sed 's/^Types:.*/Types: deb-src/' "$sources" > "$apt_dir/parts/$(basename "$sources")"; fi
done
options=(-o Dir::Etc::SourceList="$apt_dir/none.list" -o Dir::Etc::SourceParts="$apt_dir/parts"
         -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache" -o APT::Sandbox::User=root)
apt-get "${options[@]}" -qq update
(cd "$apt_dir/download" && apt-get "${options[@]}" -qq source --download-only "libjpeg-turbo=$version")
rm -rf "$dest"
dest=$(cd "$(dirname "$dest")" && pwd)/$(basename "$dest")
dpkg-source --no-check -x "$apt_dir/download/libjpeg-turbo_${version#*:}.dsc" "$dest" > /dev/null
echo "$version" > "$dest/.debian-version"
echo "libjpeg-turbo $version unpacked into $dest"
