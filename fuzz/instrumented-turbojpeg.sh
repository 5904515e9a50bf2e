#!/usr/bin/env bash
# Builds the system's libjpeg-turbo release from its Debian source with the fuzzers' coverage
# instrumentation and sanitizers, so fuzz_picture can steer through the decoder itself and catch
# its faults (the system's library carries neither). The fuzz preset links it when present.
# Usage: fuzz/instrumented-turbojpeg.sh   (writes build/turbojpeg-fuzz/)
set -euo pipefail
cd "$(dirname "$0")/.."
out="$PWD/build/turbojpeg-fuzz"
version=$(dpkg-query -W -f='${source:Upstream-Version}' libturbojpeg0-dev)
mkdir -p "$out/lists/partial" "$out/download"
# A source list of its own: the system's apt configuration is left as it is.
mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n 1)
echo "deb-src ${mirror:-http://deb.debian.org/debian} bookworm main" >"$out/sources.list"
apt=(apt-get -qq -o Dir::Etc::sourcelist="$out/sources.list" -o Dir::Etc::sourceparts=-
     -o Dir::State::Lists="$out/lists" -o APT::Get::List-Cleanup=0)
if [ ! -d "$out/src" ]; then
    "${apt[@]}" update
    (cd "$out/download" && "${apt[@]}" source --download-only "libjpeg-turbo=$(
        dpkg-query -W -f='${source:Version}' libturbojpeg0-dev)")
    mkdir -p "$out/src"
    tar -xzf "$out/download/libjpeg-turbo_${version}.orig.tar.gz" -C "$out/src" --strip-components=1
fi
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S "$out/src" -B "$out/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_C_FLAGS="$flags" -DWITH_SIMD=0 -DENABLE_SHARED=0 \
    -DWITH_JAVA=0 >/dev/null
cmake --build "$out/build" --target turbojpeg-static
echo "built $out/build/libturbojpeg.a"
