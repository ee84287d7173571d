#!/usr/bin/env bash
# Builds the Debian packages of a configured and built tree with CPack and checks them as a
# user receives them: lintian reports no errors, each package holds exactly the files it
# should (nothing from the build tree), and unpacked into a temporary root the programs run,
# the manual pages render and each shell finds its completions where it looks for them.
# Usage: check_package.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
server_pid=
stop_server() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
    server_pid=
  fi
}
cleanup() {
  stop_server
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

rm -rf "$build/dist"
(cd "$build" && cpack --config CPackConfig.cmake >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; fail cpack; }
arch=$(dpkg --print-architecture)
# The version the build was configured with, as the packages and qel version carry it.
project_version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
qel_deb=$build/dist/qel_${project_version}_${arch}.deb
devserver_deb=$build/dist/qel-devserver_${project_version}_${arch}.deb
[ -f "$qel_deb" ] && [ -f "$devserver_deb" ] || fail "packages missing: $(ls "$build/dist")"

echo "== lintian"
lintian --fail-on error "$qel_deb" "$devserver_deb" 2>&1 | grep -v 'running with root privileges' || true
lintian --fail-on error "$qel_deb" "$devserver_deb" >/dev/null 2>&1 || fail "lintian reports errors"

# The files of a package (directories left out), sorted; every entry owned by root under /usr.
files_of() {
  dpkg-deb -c "$1" | awk '{ if ($2 != "root/root" || $6 !~ /^\.\/usr\//) bad = 1; if ($1 !~ /^d/) print $6 } END { if (bad) print "NOT-ROOT-OR-OUTSIDE-USR" }' | sort
}
expect() {
  local deb=$1
  shift
  diff -u <(printf '%s\n' "$@" | sort) <(files_of "$deb") || fail "contents of $(basename "$deb")"
}
echo "== contents"
expect "$qel_deb" ./usr/bin/qel ./usr/share/man/man1/qel.1.gz \
  ./usr/share/bash-completion/completions/qel ./usr/share/zsh/vendor-completions/_qel \
  ./usr/share/fish/vendor_completions.d/qel.fish \
  ./usr/share/doc/qel/README.md ./usr/share/doc/qel/LICENSE ./usr/share/doc/qel/copyright \
  ./usr/share/doc/qel/changelog.gz
expect "$devserver_deb" ./usr/bin/qel-devserver ./usr/share/man/man1/qel-devserver.1.gz \
  ./usr/share/doc/qel-devserver/copyright ./usr/share/doc/qel-devserver/changelog.gz
for deb in "$qel_deb" "$devserver_deb"; do
  depends=$(dpkg-deb -f "$deb" Depends)
  [[ $depends == *libc6* && $depends == *libstdc++6* ]] || fail "Depends of $(basename "$deb"): $depends"
  echo "$(dpkg-deb -f "$deb" Package): Depends: $depends"
done
# Only qel-devserver serves HTTP with httplib; in qel it would only slow every start.
[[ $(dpkg-deb -f "$qel_deb" Depends) != *libcpp-httplib* ]] || fail "qel depends on libcpp-httplib"

echo "== unpacked"
root=$work/root
dpkg -x "$qel_deb" "$root"
dpkg -x "$devserver_deb" "$root"
mkdir -p "$work/home"
run() { env -i HOME="$work/home" PATH="$root/usr/bin:/usr/bin:/bin" LANG=C.UTF-8 "$@"; }
for binary in qel qel-devserver; do
  file "$root/usr/bin/$binary" | grep -q ', stripped' || fail "$binary is not stripped"
done
version=$(cd "$work/home" && run qel version)
echo "qel version: $version"
# The commit the build recorded must come through the package, and be a commit of this checkout.
sha=$(sed -n 's/.*kSha = "\([0-9a-f]*\)".*/\1/p' "$build/src/generated/build_info.h")
[[ $sha =~ ^[0-9a-f]{40}$ ]] || fail "the build recorded no commit"
if git -C "$source_dir" rev-parse --git-dir >/dev/null 2>&1; then
  git -C "$source_dir" cat-file -e "$sha^{commit}" 2>/dev/null || fail "$sha is no commit of the checkout"
fi
[[ $version == "$project_version, git sha ($sha), "*" $arch" ]] || fail "qel version does not name commit $sha"

# Not through run(): the background job must be the server itself, so that stop_server ends it.
env -i HOME="$work/home" PATH="$root/usr/bin:/usr/bin:/bin" LANG=C.UTF-8 \
  qel-devserver --ca-out "$work/ca.pem" >"$work/devserver.env" 2>"$work/devserver.log" &
server_pid=$!
for _ in $(seq 100); do
  grep -q '^# qel-devserver ready' "$work/devserver.env" && break
  sleep 0.1
done
grep -q '^# qel-devserver ready' "$work/devserver.env" || { cat "$work/devserver.log" >&2; fail "qel-devserver did not start"; }
echo "qel-devserver: ready"
stop_server

for page in qel qel-devserver; do
  run env MANWIDTH=80 man --warnings=w -l "$root/usr/share/man/man1/$page.1.gz" >"$work/$page.txt" 2>"$work/$page.err"
  [ ! -s "$work/$page.err" ] || { cat "$work/$page.err" >&2; fail "man -l $page.1.gz warns"; }
  grep -q "^NAME" "$work/$page.txt" || fail "man -l $page.1.gz rendered nothing"
  echo "man -l $page.1.gz: $(wc -l <"$work/$page.txt") lines, no warnings"
done

# Each shell's own lookup, pointed at the unpacked root.
share=$root/usr/share
bash_spec=$(run env XDG_DATA_DIRS="$share" bash -c \
  'source /usr/share/bash-completion/bash_completion; __load_completion qel && complete -p qel')
[[ $bash_spec == "complete -F _qel qel" ]] || fail "bash-completion did not load qel's completion: $bash_spec"
zsh_comp=$(run zsh -f -c "fpath=($share/zsh/vendor-completions \$fpath); autoload -Uz compinit;
  compinit -u -d $work/zcompdump; print \$_comps[qel]")
[ "$zsh_comp" = _qel ] || fail "zsh compinit did not find _qel: $zsh_comp"
fish_words=$(run env XDG_DATA_DIRS="$share" fish -c 'complete -C "qel secrets g"' | cut -f1)
[ "$fish_words" = get ] || fail "fish did not load qel.fish: $fish_words"
echo "completions: bash-completion, zsh compinit and fish find them"
echo "== package checks passed"
