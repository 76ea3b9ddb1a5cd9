#!/usr/bin/env bash
# Installs what is missing, builds, writes the demo data and starts a race.
# Extra arguments go to rara (for example ./run.sh --windowed);
# ./run.sh --launcher starts the demo launcher Q8XDemoApp there instead.
set -euo pipefail
RARA_ROOT="$(cd "$(dirname "$0")" && pwd)"
. "$RARA_ROOT/scripts_common.sh"
rara_install_packages
rara_build "$RARA_ROOT/build"
cd "$RARA_ROOT/build/demo"
if [ "${1:-}" = "--launcher" ]; then
  exec "$RARA_ROOT/build/Q8XDemoApp"
fi
exec "$RARA_ROOT/build/rara" "$@"
