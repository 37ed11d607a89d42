#!/bin/sh
# Fetch Debian trixie SOURCE packages into DEPS_DIR (default ~/.cache/tarnwick-deps) and
# build/unpack them into DEPS_DIR/prefix. Uses an isolated apt configuration:
# no file under /etc/apt, /var/lib/apt or /var/cache/apt is written.
# Needs the bookworm packages of install-apt-deps.sh.
set -eu
DEPS=${1:-${DEPS_DIR:-$HOME/.cache/tarnwick-deps}}
mkdir -p "$DEPS"; DEPS=$(cd "$DEPS" && pwd)
APTD=$DEPS/apt; SRC=$DEPS/src; PREFIX=$DEPS/prefix
JOBS=${JOBS:-$(nproc)}
# The archive address comes from the system's own apt configuration, never from this repository.
system_mirror() {
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk 'BEGIN{RS="";FS="\n"} /(^|\n)Suites:[^\n]*bookworm([ \n]|$)/ && /(^|\n)Types:[^\n]*deb/ {
      for(i=1;i<=NF;i++) if ($i ~ /^URIs:/) { sub(/^URIs:[ \t]*/,"",$i); split($i,a," "); print a[1]; exit } }' "$f"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    awk '$1 ~ /^deb(-src)?$/ { for(i=2;i<=NF;i++) if ($i !~ /^\[/) { if ($(i+1) == "bookworm") print $i; break } }' "$f"
  done
}
MIRROR=${DEBIAN_MIRROR:-$(system_mirror | head -n 1)}
[ -n "$MIRROR" ] || { echo "[deps] no bookworm source found in the system's apt configuration; set DEBIAN_MIRROR" >&2; exit 1; }

# Pinned trixie source versions. If trixie replaces one, the current version
# is taken instead (still verified against the signed index) with a warning.
V_SDL3=3.2.10+ds-1
V_MINIAUDIO=0.11.22+dfsg-1
V_NANOSVG=0.0~git20241219.ea6a6ac-1
V_STB=0.0~git20241109.5c20573+ds-1
V_EARCUT=1.0.3-1+deb13u1            # python-mapbox-earcut: vendors include/mapbox/earcut.hpp
V_GAMBAS=3.20.2-1+deb13u1           # gambas3: vendors Clipper2 1.4.0 (main/lib/clipper2/Clipper2Lib)
V_HORIZON=2.6.0-2.2                 # horizon-eda: vendors polypartition (3rd_party/polypartition)
V_OPENSCAD=2021.01-8                # openscad: vendors libtess2 (src/ext/libtess2)
STAMP="recipe-1 $V_SDL3 $V_MINIAUDIO $V_NANOSVG $V_STB $V_EARCUT $V_GAMBAS $V_HORIZON $V_OPENSCAD"
if [ "$(cat "$PREFIX/.stamp" 2>/dev/null)" = "$STAMP" ]; then echo "[deps] up to date: $PREFIX"; exit 0; fi

t0=$(date +%s)
step() { echo "[deps $(( $(date +%s) - t0 ))s] $*"; }

mkdir -p "$APTD/lists/partial" "$APTD/cache/archives/partial" "$APTD/sourceparts" "$SRC" "$PREFIX/include" "$PREFIX/src"
cat > "$APTD/trixie-src.sources" <<EOS
Types: deb-src
URIs: $MIRROR
Suites: trixie
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOS
aptx() { tool=$1; shift
  "$tool" -o Dir::Etc::SourceList="$APTD/trixie-src.sources" \
    -o Dir::Etc::SourceParts="$APTD/sourceparts" \
    -o Dir::State::Lists="$APTD/lists" -o Dir::Cache="$APTD/cache" \
    -o Dir::State::status=/dev/null -o APT::Sandbox::User=root "$@"; }

# get SRCPKG VERSION GLOB... : download those files of a source package whose
# names match a GLOB, checked against the SHA256 of the signed Sources index.
# (Files are fetched one by one: this archive answers 404 for some .dsc files.)
get() { pkg=$1 ver=$2; shift 2
  if ! aptx apt-get source --print-uris -qq "$pkg=$ver" > "$SRC/.uris" 2>/dev/null; then
    echo "[deps] WARNING: $pkg $ver is gone from trixie; taking the current version" >&2
    aptx apt-get source --print-uris -qq "$pkg" > "$SRC/.uris"
  fi
  while read -r uri file size hash; do
    uri=${uri#\'}; uri=${uri%\'}
    for g in "$@"; do
      case $file in $g)
        if ! { [ -f "$SRC/$file" ] && echo "${hash#SHA256:}  $SRC/$file" | sha256sum -c --status; }; then
          /usr/lib/apt/apt-helper -o APT::Sandbox::User=root download-file "$uri" "$SRC/$file" "$hash" >/dev/null
        fi
        echo "$pkg $file" >> "$SRC/.got";;
      esac
    done
  done < "$SRC/.uris"
  grep -q "^$pkg .*\.orig\.tar\." "$SRC/.got" || { echo "[deps] no orig tarball for $pkg" >&2; exit 1; }
}
# tarball PKG KIND: the downloaded orig/debian tarball of PKG, as a path
tarball() { awk -v p="$1" -v k=".$2.tar." '$1==p && index($2,k) {f=$2} END {print ENVIRON["SRC"] "/" f}' "$SRC/.got"; }

step "apt-get update (isolated, trixie deb-src)"
aptx apt-get update -qq
step "download source tarballs"
: > "$SRC/.got"; export SRC
get libsdl3 "$V_SDL3" '*.orig.tar.*' '*.debian.tar.*'
get miniaudio "$V_MINIAUDIO" '*.orig.tar.*'
get nanosvg "$V_NANOSVG" '*.orig.tar.*'
get libstb "$V_STB" '*.orig.tar.*'
get python-mapbox-earcut "$V_EARCUT" '*.orig.tar.*'
get gambas3 "$V_GAMBAS" '*.orig.tar.*'
get horizon-eda "$V_HORIZON" '*.orig.tar.*'
get openscad "$V_OPENSCAD" '*.orig.tar.*'

step "unpack header-only and vendored sources"
rm -rf "$SRC/x" "$PREFIX/src"/* && mkdir -p "$SRC/x" "$PREFIX/share/licenses"
cd "$SRC/x"
x() { f=$1; shift; tar -xf "$f" --no-same-owner --wildcards "$@"; }
x "$(tarball miniaudio orig)" '*/miniaudio.h' '*/LICENSE'
install -D -m644 miniaudio-*/miniaudio.h "$PREFIX/include/miniaudio.h"
install -D -m644 miniaudio-*/LICENSE "$PREFIX/share/licenses/miniaudio/LICENSE"
x "$(tarball nanosvg orig)" '*/src/nanosvg*.h' '*/LICENSE.txt'
install -D -m644 -t "$PREFIX/include/nanosvg" nanosvg-*/src/nanosvg.h nanosvg-*/src/nanosvgrast.h
install -D -m644 nanosvg-*/LICENSE.txt "$PREFIX/share/licenses/nanosvg/LICENSE.txt"
x "$(tarball libstb orig)" '*/stb_image.h' '*/stb_image_write.h' '*/stb_image_resize2.h' '*/stb_truetype.h' '*/stb_rect_pack.h' '*/LICENSE'
install -D -m644 -t "$PREFIX/include/stb" libstb-*/stb_*.h
install -D -m644 libstb-*/LICENSE "$PREFIX/share/licenses/stb/LICENSE"
x "$(tarball python-mapbox-earcut orig)" '*/include/mapbox/*'
install -D -m644 -t "$PREFIX/include/mapbox" mapbox_earcut_python-*/include/mapbox/earcut.hpp
install -D -m644 mapbox_earcut_python-*/include/mapbox/LICENSE "$PREFIX/share/licenses/earcut/LICENSE"
x "$(tarball gambas3 orig)" '*/main/lib/clipper2/Clipper2Lib/*' '*/main/lib/clipper2/LICENSE'
mkdir -p "$PREFIX/src/clipper2"
cp -r gambas3-*/main/lib/clipper2/Clipper2Lib/include gambas3-*/main/lib/clipper2/Clipper2Lib/src gambas3-*/main/lib/clipper2/LICENSE "$PREFIX/src/clipper2/"
x "$(tarball horizon-eda orig)" '*/3rd_party/polypartition/*'
mkdir -p "$PREFIX/src/polypartition"
cp horizon-eda-*/3rd_party/polypartition/polypartition.* horizon-eda-*/3rd_party/polypartition/LICENSE.md "$PREFIX/src/polypartition/"
x "$(tarball openscad orig)" '*/src/ext/libtess2/*'
cp -r openscad-*/src/ext/libtess2 "$PREFIX/src/libtess2"
cd "$SRC" && rm -rf x

step "unpack + patch SDL3 (trixie debian/patches)"
rm -rf "$SRC/sdl3" && mkdir -p "$SRC/sdl3"
tar -xf "$(tarball libsdl3 orig)" --no-same-owner -C "$SRC/sdl3" --strip-components=1
tar -xf "$(tarball libsdl3 debian)" --no-same-owner -C "$SRC/sdl3"
(cd "$SRC/sdl3" && while read -r p; do case $p in ''|'#'*) continue;; esac; patch -p1 -s < "debian/patches/$p"; done < debian/patches/series)
step "configure SDL3 (static)"
rm -rf "$DEPS/build-sdl3"
cmake -S "$SRC/sdl3" -B "$DEPS/build-sdl3" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_INSTALL_LIBDIR=lib \
  -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_STATIC_PIC=ON -DSDL_DEPS_SHARED=ON \
  -DSDL_TESTS=OFF -DSDL_TEST_LIBRARY=OFF -DSDL_EXAMPLES=OFF -DSDL_INSTALL_DOCS=OFF \
  -DSDL_X11=ON -DSDL_WAYLAND=ON -DSDL_KMSDRM=ON -DSDL_OPENGL=ON -DSDL_OPENGLES=ON -DSDL_VULKAN=ON \
  -DSDL_ALSA=ON -DSDL_PULSEAUDIO=ON -DSDL_PIPEWIRE=ON -DSDL_JACK=ON -DSDL_SNDIO=OFF -DSDL_OSS=OFF \
  -DSDL_DUMMYAUDIO=ON -DSDL_DISKAUDIO=ON -DSDL_DUMMYVIDEO=ON -DSDL_OFFSCREEN=ON \
  -DSDL_DBUS=ON -DSDL_LIBUDEV=ON -DSDL_IBUS=OFF -DSDL_LIBURING=OFF -DSDL_RPATH=OFF \
  -DSDL_VENDOR_INFO="Debian $V_SDL3, local static build" > "$DEPS/sdl3-configure.log"
for want in SDL_X11 SDL_WAYLAND SDL_ALSA SDL_PULSEAUDIO SDL_PIPEWIRE SDL_DUMMYAUDIO SDL_OPENGL SDL_DBUS; do
  grep -Eq "^--   $want +\(Wanted: ON\): ON" "$DEPS/sdl3-configure.log" || { echo "[deps] SDL3: $want not enabled (missing -dev package?)" >&2; exit 1; }
done
step "build + install SDL3"
cmake --build "$DEPS/build-sdl3" -j "$JOBS" > "$DEPS/sdl3-build.log"
cmake --install "$DEPS/build-sdl3" > /dev/null
rm -rf "$DEPS/build-sdl3"
echo "$STAMP" > "$PREFIX/.stamp"
step "done: $PREFIX"
