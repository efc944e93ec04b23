#!/usr/bin/env bash
# GNU parallel runs the four shares of one list at once on this machine, as a user spreads a batch
# over workers; together they write the files of one whole run, byte for byte. Skipped (77) where
# GNU parallel is missing.
#   parallel_shards_test.sh SKYLOOM_CLI SOURCE_DIR
set -uo pipefail
cli=$1 source=$2
# moreutils installs a different program of the same name.
if ! parallel --version 2>/dev/null | grep -q "GNU parallel"; then
  echo "GNU parallel is not installed (Debian package parallel)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

count=0
for folder in photos photos/2023 photos/2024 "photos/with space"; do
  mkdir -p "$folder"
  for picture in galaxy.jpg banner.jpg splash.jpg icon.png; do
    count=$((count + 1))
    cp "$source/app/resources/$picture" "$folder/$count $picture"
  done
done
find photos -type f -print0 >list

"$cli" convert --files-from list -0 -d whole -q || { echo "FAILED: the whole run"; exit 1; }
parallel --will-cite --jobs 4 --halt now,fail=1 "$cli" convert --files-from list -0 --shard {}/4 -d shards -q -j 1 \
  --report share-{}.jsonl ::: 1 2 3 4 || { echo "FAILED: a share under GNU parallel"; exit 1; }

# These names give every share some pictures, so that a share left out would show.
for share in 1 2 3 4; do
  [ -s "share-$share.jsonl" ] || { echo "FAILED: share $share converted nothing"; exit 1; }
done

written=$(find whole -type f | wc -l)
[ "$written" -eq "$count" ] || { echo "FAILED: the whole run wrote $written of $count files"; exit 1; }
diff -r whole shards || { echo "FAILED: the four shares differ from the whole run"; exit 1; }
echo "The four shares under GNU parallel wrote the $count files of the whole run"
