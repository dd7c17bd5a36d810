#!/usr/bin/env bash
# The first ./run on a fresh machine: it installs only the packages that building and running
# the program need (scripts/ensure-packages --for test adds those of the tools and the tests),
# and the program alone configures without GoogleTest and without the tools' libraries.
# A copy of ./run and scripts/ensure-packages runs on stand-ins for dpkg-query (nothing is
# installed), apt-get and cmake, which note what they are asked for: nothing is installed or
# built.
#   test_first_run.sh SOURCE_DIR
source "$(dirname "$0")/../support/checks.sh"
source_dir=$(cd "$1" && pwd)

# --- The packages ------------------------------------------------------------------------------

tree=$work/tree fakes=$work/bin
mkdir -p "$tree/scripts" "$fakes"
cp "$source_dir/run" "$tree/run"
cp "$source_dir/scripts/ensure-packages" "$tree/scripts/ensure-packages"
printf '#!/bin/sh\nexit 1\n' >"$fakes/dpkg-query"
printf '#!/bin/sh\necho 0\n' >"$fakes/id"
printf '#!/bin/sh\necho "$*" >>"%s/apt-get.log"\n' "$work" >"$fakes/apt-get"
printf '#!/bin/sh\necho "$*" >>"%s/cmake.log"\nexit 1\n' "$work" >"$fakes/cmake"
chmod +x "$fakes"/*

# asked_for COMMAND...: the packages that COMMAND has apt-get install, one a line.
asked_for() {
    rm -f "$work/apt-get.log"
    (cd "$work" && PATH=$fakes:$PATH "$@" >/dev/null 2>&1 </dev/null)
    sed -n 's/^install .*--no-install-recommends //p' "$work/apt-get.log" 2>/dev/null | tr ' ' '\n'
}

run_needs=(g++ cmake make pkg-config libncurses-dev mtools)
test_adds=(libgtest-dev tmux lintian clang libcairo2-dev libcsv-dev poppler-utils paps mandoc)

for_run=$(asked_for "$tree/run")
for p in "${run_needs[@]}"; do
    grep -qxF -- "$p" <<<"$for_run" || fail "./run does not install $p"
done
for p in "${test_adds[@]}"; do
    grep -qxF -- "$p" <<<"$for_run" && fail "./run installs $p, which only the tests need"
done
for_test=$(asked_for "$tree/scripts/ensure-packages" --for test)
for p in "${run_needs[@]}" "${test_adds[@]}"; do
    grep -qxF -- "$p" <<<"$for_test" || fail "ensure-packages --for test does not install $p"
done
[ -s "$work/cmake.log" ] || fail "./run did not go on to the build after the packages"

# --- The program alone -------------------------------------------------------------------------

# Only ncurses can be found with pkg-config, and GoogleTest not at all.
mkdir -p "$work/pkgconfig"
cp "$(pkg-config --variable pcfiledir ncursesw)/ncursesw.pc" "$work/pkgconfig/"
if PKG_CONFIG_LIBDIR=$work/pkgconfig cmake -S "$source_dir" -B "$work/build" \
    -DKARTOLINO_TESTS=OFF -DKARTOLINO_TOOLS=OFF -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
    >"$work/configure.log" 2>&1; then
    tests=$(ctest --test-dir "$work/build" -N | sed -n 's/^Total Tests: //p')
    [ "$tests" = 0 ] || fail "the program alone configures $tests tests"
    targets=$(cmake --build "$work/build" --target help | sed -n 's/^\.\.\. //p')
    for target in kartolino kartolino_helpers; do
        grep -qxF "$target" <<<"$targets" || fail "the program alone has no target $target"
    done
    for target in kartolino-pdf test_app StartToFirstFrame; do
        grep -qxF "$target" <<<"$targets" && fail "the program alone configures $target"
    done
else
    fail "the program alone does not configure without GoogleTest and the tools' libraries:"
    sed 's/^/    /' "$work/configure.log" >&2
fi

finish "first run: ./run asks for ${run_needs[*]}; the program configures alone"
