#!/usr/bin/env bash
# Builds the browser build (scripts/web.sh) and the desktop build, then runs the browser suite in
# headless Chromium (tests/web/test_web.py; the desktop build's report is what a headless browser
# run must match, and its make_test_video makes the ad cases' videos). The last line says
# "N passed, N failed"; exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/web.sh
scripts/build.sh mowfield make_test_video
# Debian's Python: Selenium and Pillow are its packages.
exec /usr/bin/python3 tests/web/test_web.py "$@"
