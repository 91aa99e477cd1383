#!/usr/bin/env bash
# Starts a catalogue that watches the given folders and holds nothing yet, the way a user's
# first folders start one: the program's next start without a switch refreshes them.
#
#   scripts/watch-folders.sh DATA_FOLDER FOLDER...
#
# Writes DATA_FOLDER/catalog.json; an existing catalogue is never replaced.
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: watch-folders.sh DATA_FOLDER FOLDER..." >&2
  exit 2
fi
data=$1
shift
catalogue="$data/catalog.json"
if [ -e "$catalogue" ]; then
  echo "watch-folders: $catalogue exists; it is left as it is" >&2
  exit 1
fi

# A path as a JSON string: backslashes and quotes escaped (control characters are refused).
json_string() {
  local text=$1
  if [[ "$text" =~ [[:cntrl:]] ]]; then
    echo "watch-folders: a folder name holds a control character: $text" >&2
    exit 2
  fi
  text=${text//\\/\\\\}
  text=${text//\"/\\\"}
  printf '"%s"' "$text"
}

roots=""
for folder in "$@"; do
  if [ ! -d "$folder" ]; then
    echo "watch-folders: not a folder: $folder" >&2
    exit 2
  fi
  path=$(cd "$folder" && pwd)
  [ -z "$roots" ] || roots+=","
  roots+="{\"path\":$(json_string "$path")}"
done

mkdir -p "$data"
printf '{"libraries":[],"roots":[%s]}\n' "$roots" > "$catalogue.part"
mv "$catalogue.part" "$catalogue"
