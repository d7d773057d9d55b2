#!/usr/bin/env bash
# Validate.sh TOOL ARGS...: runs a validator that scripts/setup installs. A missing validator is
# a failure, never a skipped check: the files it would have checked are then unchecked.
set -euo pipefail
if ! command -v "$1" >/dev/null 2>&1; then
  echo "$1 is not installed: run ./scripts/setup (Debian: desktop-file-utils, appstream)" >&2
  exit 1
fi
exec "$@"
