#!/usr/bin/env bash
# StagingInstall.sh CMAKE BUILD_DIR STAGE EXPECTED_FILE...: installs the build into the folder
# STAGE (emptied first) and checks that it holds exactly the expected files, relative to STAGE,
# that the programs run from there and that each icon has the size its folder names.
set -euo pipefail
cmake=$1 build=$2 stage=$3
shift 3

rm -rf "$stage"
"$cmake" --install "$build" --prefix "$stage" >/dev/null

expected=$(printf '%s\n' "$@" | sort)
found=$(cd "$stage" && find . -type f -printf '%P\n' | sort)
if [[ $found != "$expected" ]]; then
  echo "the install does not hold what it should (< missing, > not expected):" >&2
  diff <(echo "$expected") <(echo "$found") >&2 || true
  exit 1
fi

# Both programs answer from the staged folder alone (neither needs a display for this).
for program in zemranet zemractl; do
  version=$(env -i PATH=/usr/bin:/bin "$stage/bin/$program" --version)
  if [[ $version != "$program "* ]]; then
    echo "$program --version answered '$version'" >&2
    exit 1
  fi
done

# A PNG's width and height are the big-endian words at bytes 16 and 20.
png_size() {
  local -a b
  read -r -a b < <(od -An -tu1 -j16 -N8 "$1")
  echo "$(((b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3]))x$(((b[4] << 24) | (b[5] << 16) | (b[6] << 8) | b[7]))"
}
while IFS= read -r icon; do
  folder=${icon%/apps/*}
  folder=${folder##*/}
  if [[ $(png_size "$icon") != "$folder" ]]; then
    echo "$icon is $(png_size "$icon"), not $folder" >&2
    exit 1
  fi
done < <(find "$stage" -path '*/icons/hicolor/*/apps/*.png')
echo "installed into $stage: $(echo "$found" | wc -l) files, as expected"
