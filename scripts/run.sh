#!/usr/bin/env bash
# Installs what is missing, builds the game (and only what it needs: no tests, no benchmarks), and
# starts it with the given arguments.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh mowfield
exec build/mowfield "$@"
