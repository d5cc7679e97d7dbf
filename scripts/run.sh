#!/usr/bin/env bash
# Installs what is missing, builds, and starts the game with the given arguments.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
exec build/mowfield "$@"
