#!/bin/sh
# Whole processes side by side on loopback: qel against qel-devserver over plain HTTP, beside
# curl making the same request with the same bearer token.
#
#   bench/compare-list.sh [-n SECRETS] [-r RUNS] [-b BASELINE_QEL] [QEL [QEL_DEVSERVER]]
#
# QEL and QEL_DEVSERVER default to the binaries of the default build preset. It starts the
# devserver with --bulk-secrets SECRETS (default 10000) in the app "bulk", takes a bearer
# token from its identity provider (client credentials), gives qel a fresh HOME holding a
# cached login with that token, and then runs hyperfine on
#   - `qel secrets -a bulk` beside curl downloading the same answer to /dev/null and beside
#     `curl … | jq -r` printing the same three columns (name, latest version, creation time);
#   - `qel secrets get -a bulk BULK_00001` beside curl making that request;
# and prints the ratios of the medians and each command's peak memory (/usr/bin/time -v).
# With -b, another qel binary (an earlier build, say) is timed and measured beside the first
# one in the same runs, so that the two compare on equal terms on a busy machine.
# A qel command that does not work yet is reported and left out; the rest is still measured.
# Needs hyperfine, jq, curl and GNU time (apt-get install hyperfine jq curl time).
set -eu

secrets=10000
runs=30
baseline=
while getopts n:r:b: opt; do
  case $opt in
    n) secrets=$OPTARG ;;
    r) runs=$OPTARG ;;
    b) baseline=$(realpath "$OPTARG") ;;
    *) echo "usage: $0 [-n SECRETS] [-r RUNS] [-b BASELINE_QEL] [QEL [QEL_DEVSERVER]]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
root=$(cd "$(dirname "$0")/.." && pwd)
qel=$(realpath "${1:-$root/build/default/src/qel}")
devserver=$(realpath "${2:-$root/build/default/tools/devserver/qel-devserver}")
for tool in hyperfine jq curl /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/qel-compare-XXXXXX")
server=
cleanup() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

# The devserver prints shell lines, then "# qel-devserver ready".
"$devserver" --bulk-secrets "$secrets" >"$work/env" 2>"$work/devserver.log" &
server=$!
tries=0
until grep -q '^# qel-devserver ready' "$work/env" 2>/dev/null; do
  tries=$((tries + 1))
  if [ $tries -gt 600 ] || ! kill -0 "$server" 2>/dev/null; then
    echo "$0: qel-devserver did not start:" >&2
    cat "$work/devserver.log" >&2
    exit 1
  fi
  sleep 0.1
done
. "$work/env"
: "${YRT_API_ADDRESS:?the devserver printed no API address}"

token=$(curl -sf --cacert "$SSL_CERT_FILE" -u "$QEL_DEVSERVER_CLIENT_ID:$QEL_DEVSERVER_CLIENT_SECRET" \
  -d grant_type=client_credentials "$YRT_AUTH_URL/oauth2/token" | jq -r .access_token)
[ -n "$token" ] && [ "$token" != null ] || { echo "$0: no access token from $YRT_AUTH_URL" >&2; exit 1; }

# qel's environment: a fresh HOME with the cached login and the devserver's lines without the
# QEL_DEVSERVER_* ones (those are for scripts, not for qel).
home="$work/home"
mkdir -p "$home/.config/yrt"
now=$(date -u +%s)
stamp() { date -u -d "@$1" +%Y-%m-%dT%H:%M:%SZ; }
printf '{"access_token":"%s","refresh_token":"not-used","access_token_expiry":"%s","session_expiry":"%s"}' \
  "$token" "$(stamp $((now + 3000)))" "$(stamp $((now + 23 * 3600)))" >"$home/.config/yrt/credentials.json"
chmod 600 "$home/.config/yrt/credentials.json"
# The devserver's lines are in this shell's environment already; hyperfine runs the commands
# without a shell (-N), so qel starts directly, as curl does.
unset QEL_DEVSERVER_CLIENT_ID QEL_DEVSERVER_CLIENT_SECRET QEL_DEVSERVER_CONTROL_TOKEN
export HOME="$home"

base="http://$YRT_API_ADDRESS/secrets/2022-12-01/organizations/$YRT_ORGANIZATION_ID/projects/$YRT_PROJECT_ID"
list="$base/apps/bulk/secrets"
one="$base/apps/bulk/secrets/BULK_00001"
auth="Authorization: Bearer $token"
curl -sf -H "$auth" "$list" -o "$work/list.json"
size=$(wc -c <"$work/list.json")
echo "ListAppSecrets answer: $secrets secrets, $size bytes"

# Whether a qel command works here; a placeholder or a failure leaves it out of the timing.
works() {
  status=0
  "$qel" "$@" >"$work/out" 2>"$work/err" || status=$?
  [ $status -eq 0 ] && return 0
  echo "qel $* left out (exit status $status): $(cat "$work/out" "$work/err" | head -c 300 | tr '\n' ' ')"
  return 1
}

# compare NAME (LABEL COMMAND)... : hyperfine over the commands, then the ratio of the first
# one's median to each other one's.
compare() {
  name=$1
  shift
  set -- "$@"
  args=
  i=0
  while [ $# -gt 0 ]; do
    i=$((i + 1))
    eval "label$i=\$1 command$i=\$2"
    args="$args -n \"\$label$i\" \"\$command$i\""
    shift 2
  done
  echo
  echo "== $name"
  eval "hyperfine -N --warmup 3 --runs $runs --export-json $work/$name.json $args" 2>&1 | grep -v '^ *$' || true
  [ -s "$work/$name.json" ] || return 0
  jq -r '.results as $r | $r[1:][] | "median \($r[0].command) / median \(.command) = \(($r[0].median / .median * 1000 | round) / 1000)"' \
    "$work/$name.json"
}

curlList="curl -s -H '$auth' -o /dev/null $list"
jqList="sh -c \"curl -s -H '$auth' $list | jq -r '.secrets[] | [.name, .latest_version, .created_at] | @tsv'\""
curlOne="curl -s -H '$auth' -o /dev/null $one"
qelList="$qel secrets -a bulk"
qelOne="$qel secrets get -a bulk BULK_00001"

if works secrets -a bulk && [ -n "$baseline" ]; then
  compare list "qel secrets -a bulk" "$qelList" "curl >/dev/null" "$curlList" "curl | jq -r" "$jqList" \
    "baseline qel secrets -a bulk" "$baseline secrets -a bulk"
elif works secrets -a bulk; then
  compare list "qel secrets -a bulk" "$qelList" "curl >/dev/null" "$curlList" "curl | jq -r" "$jqList"
else
  compare list "curl >/dev/null" "$curlList" "curl | jq -r" "$jqList"
fi
if works secrets get -a bulk BULK_00001; then
  compare get "qel secrets get" "$qelOne" "curl one secret" "$curlOne"
else
  compare get "curl one secret" "$curlOne"
fi

# peak NAME COMMAND : the maximum resident set of the command (for a pipeline, its largest
# process), with 2 × the answer + 8 MB for the listing beside it.
peak() {
  name=$1
  shift
  kib=$(/usr/bin/time -v sh -c "$*" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/{print $2}')
  echo "peak RSS $name: $kib KiB"
}
echo
echo "== peak memory (limit for the listing: 2 x $size + 8 MB = $(((2 * size + 8 * 1048576) / 1024)) KiB)"
works secrets -a bulk >/dev/null && peak "qel secrets -a bulk" "$qelList"
[ -n "$baseline" ] && peak "baseline qel secrets -a bulk" "$baseline secrets -a bulk"
peak "curl (list to /dev/null)" "$curlList"
peak "jq -r (the three columns, from a file)" "jq -r '.secrets[] | [.name, .latest_version, .created_at] | @tsv' $work/list.json"
works secrets get -a bulk BULK_00001 >/dev/null && peak "qel secrets get" "$qelOne"
peak "curl (one secret)" "$curlOne"
