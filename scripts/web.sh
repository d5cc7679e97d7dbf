#!/usr/bin/env bash
# Builds the browser version of Mowfield (WebAssembly + WebGL2) into build-web/.
#   scripts/web.sh                  install what is missing, build the libraries once, build the game
#   scripts/web.sh --serve [--port N]   then serve build-web/ on http://127.0.0.1:N/ (8080 by default)
#
# Bullet, SDL2, SQLite and libsndfile have no WebAssembly build in Debian: they are compiled from
# Debian's own source packages, at the versions the desktop build links, into a cache outside the
# repository (MOWFIELD_WEB_CACHE, default ~/.cache/mowfield-web/<library>-<version>). A library is
# built again only when its Debian version changes.
set -euo pipefail
# A failure inside $(...) stops the script too.
shopt -s inherit_errexit
cd "$(dirname "$0")/.."
ROOT=$PWD

SERVE=0
PORT=8080
while [ $# -gt 0 ]; do
  case "$1" in
    --serve) SERVE=1 ;;
    --port)
      [ $# -ge 2 ] || { echo "web.sh: --port needs a number" >&2; exit 2; }
      PORT=$2
      shift
      ;;
    *) echo "web.sh: unknown option '$1' (known: --serve, --port N)" >&2; exit 2 ;;
  esac
  shift
done
if ! [[ $PORT =~ ^[0-9]+$ ]] || [ "$PORT" -lt 1 ] || [ "$PORT" -gt 65535 ]; then
  echo "web.sh: --port '$PORT' is not a port number (1..65535)" >&2
  exit 2
fi

# The desktop packages bring the header-only libraries (json, spdlog, fmt, CLI11, stb) and the
# versions the browser build copies; the rest is the browser's own tool chain, and the browser
# and picture reader its tests use.
scripts/install-deps.sh
WEB_PACKAGES=(emscripten dpkg-dev tcl chromium chromium-driver python3-selenium python3-pil)
missing=()
for pkg in "${WEB_PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing missing packages: ${missing[*]}"
  SUDO=
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "Not root and no sudo. Run as root:" >&2
      echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
      exit 1
    fi
    SUDO=sudo
  fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

# Debian's emcc runs on the system's Node, which looks for its modules (acorn) here.
export NODE_PATH=/usr/share/nodejs
export CCACHE_NOHASHDIR=1

HOME=${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}
CACHE=${MOWFIELD_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/mowfield-web}
mkdir -p "$CACHE"
JOBS=$(nproc)

# The source package and version behind an installed -dev package.
source_of() { dpkg-query -W -f='${source:Package} ${source:Version}' "$1"; }

# A private APT source list with the deb-src twin of each of the system's own "Types: deb" entries,
# so apt-get source works without touching the system's configuration.
APT_DIR=$CACHE/apt
prepare_apt() {
  [ -f "$APT_DIR/ready" ] && return
  mkdir -p "$APT_DIR/lists/partial"
  : >"$APT_DIR/sources.list"
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk 'BEGIN { RS = ""; FS = "\n" }
      {
        types = ""; uris = ""; suites = ""; comps = ""; key = ""
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^#/) continue
          n = index($i, ":"); name = substr($i, 1, n - 1); value = substr($i, n + 1); sub(/^[ \t]+/, "", value)
          if (name == "Types") types = value; else if (name == "URIs") uris = value
          else if (name == "Suites") suites = value; else if (name == "Components") comps = value
          else if (name == "Signed-By") key = value
        }
        if (types !~ /(^| )deb( |$)/) next
        opts = key != "" ? " [signed-by=" key "]" : ""
        nu = split(uris, u, " "); ns = split(suites, s, " ")
        for (a = 1; a <= nu; a++) for (b = 1; b <= ns; b++) print "deb-src" opts " " u[a] " " s[b] " " comps
      }' "$f" >>"$APT_DIR/sources.list"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -n 's/^[[:space:]]*deb[[:space:]]\+/deb-src /p' "$f" >>"$APT_DIR/sources.list"
  done
  if [ ! -s "$APT_DIR/sources.list" ]; then
    echo "web.sh: no 'deb' entries in /etc/apt to take source packages from" >&2
    exit 1
  fi
  apt_private update >&2
  touch "$APT_DIR/ready"
}
apt_private() {
  apt-get -o Dir::Etc::SourceList="$APT_DIR/sources.list" -o Dir::Etc::SourceParts=/nonexistent \
    -o Dir::State::Lists="$APT_DIR/lists" "$@"
}

# Unpacks a source package into a fresh folder and prints the path of its tree.
unpack_source() {
  local name=$1 version=$2 work=$3
  rm -rf "$work"
  mkdir -p "$work"
  prepare_apt
  (cd "$work" && apt_private source -q "$name=$version" >/dev/null 2>"$work/apt.log") || {
    cat "$work/apt.log" >&2
    echo "web.sh: cannot fetch the source package $name $version" >&2
    exit 1
  }
  find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1
}

build_bullet() {
  local src=$1 prefix=$2
  emcmake cmake -S "$src" -B "$src/web" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF \
    -DUSE_DOUBLE_PRECISION=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_BULLET2_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF \
    -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF \
    -DCMAKE_CXX_FLAGS="-O2" >/dev/null
  cmake --build "$src/web" -j "$JOBS" --target LinearMath BulletCollision BulletDynamics >/dev/null
  mkdir -p "$prefix/lib" "$prefix/include/bullet"
  find "$src/web" -name '*.a' -exec cp {} "$prefix/lib/" \;
  (cd "$src/src" && find . -name '*.h' -exec cp --parents {} "$prefix/include/bullet/" \;)
}

build_sdl2() {
  local src=$1 prefix=$2
  # The game plays its sound through OpenAL (WebAudio), so SDL's own audio stays out.
  emcmake cmake -S "$src" -B "$src/web" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=OFF -DSDL_THREADS=OFF -DSDL_AUDIO=OFF \
    -DSDL_RENDER=OFF >/dev/null
  cmake --build "$src/web" -j "$JOBS" >/dev/null
  cmake --install "$src/web" >/dev/null
}

build_sqlite3() {
  local src=$1 prefix=$2
  # The release tree makes its one-file amalgamation with the host's compiler and tclsh.
  (cd "$src" && ./configure >/dev/null && make -j "$JOBS" sqlite3.c >/dev/null)
  mkdir -p "$prefix/lib" "$prefix/include"
  emcc -O2 -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -c "$src/sqlite3.c" -o "$src/sqlite3.o"
  emar rcs "$prefix/lib/libsqlite3.a" "$src/sqlite3.o"
  cp "$src/sqlite3.h" "$src/sqlite3ext.h" "$prefix/include/"
}

build_libsndfile() {
  local src=$1 prefix=$2
  # The game's sounds are WAV: no Vorbis, FLAC, Opus or MPEG libraries behind it.
  emcmake cmake -S "$src" -B "$src/web" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF -DENABLE_EXTERNAL_LIBS=OFF -DENABLE_MPEG=OFF -DBUILD_PROGRAMS=OFF \
    -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DENABLE_CPACK=OFF -DINSTALL_MANPAGES=OFF \
    -DENABLE_PACKAGE_CONFIG=OFF >/dev/null
  cmake --build "$src/web" -j "$JOBS" >/dev/null
  cmake --install "$src/web" >/dev/null
}

# Builds one library unless its folder for this version is complete; prints the folder.
library() {
  local dev=$1 builder=$2 name version prefix start
  read -r name version <<<"$(source_of "$dev")"
  prefix=$CACHE/$name-${version//[:~]/_}
  if [ ! -f "$prefix/complete" ]; then
    start=$SECONDS
    echo "Building $name $version for the browser into $prefix" >&2
    rm -rf "$prefix"
    local src
    src=$(unpack_source "$name" "$version" "$CACHE/src-$name")
    "$builder" "$src" "$prefix" >&2
    rm -rf "$CACHE/src-$name"
    echo "$name $version: $((SECONDS - start)) s" >&2
    touch "$prefix/complete"
  fi
  echo "$prefix"
}

BULLET=$(library libbullet-dev build_bullet)
SDL2=$(library libsdl2-dev build_sdl2)
SQLITE=$(library libsqlite3-dev build_sqlite3)
SNDFILE=$(library libsndfile1-dev build_libsndfile)

if [ "${MOWFIELD_WEB_LIBS_ONLY:-0}" = 1 ]; then
  exit 0
fi

# Configured every time (quick once done): a library rebuilt for a new version has a new folder.
# A unity build (cmake/Unity.cmake): each emcc run starts Python and Node before it compiles.
emcmake cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release -DMOWFIELD_TESTS=OFF -DMOWFIELD_BENCH=OFF \
  -DCMAKE_UNITY_BUILD=ON \
  -DMOWFIELD_WEB_BULLET="$BULLET" -DMOWFIELD_WEB_SDL2="$SDL2" -DMOWFIELD_WEB_SQLITE="$SQLITE" \
  -DMOWFIELD_WEB_SNDFILE="$SNDFILE" >/dev/null
cmake --build build-web -j "$JOBS"

if [ "$SERVE" = 1 ]; then
  echo "Mowfield in the browser: http://127.0.0.1:$PORT/"
  exec python3 -m http.server --bind 127.0.0.1 --directory "$ROOT/build-web" "$PORT"
fi
