#!/usr/bin/env bash
# Whole-process times of `qel run -a APP -c /bin/true` for apps of 10 and 1,000 secrets against
# qel-devserver over plain HTTP, side by side with: curl fetching the same answer followed by the
# same exec (the floor for any tool that fetches over HTTP), bash sourcing the same variables from
# a local .env file, env-cmd and dotenvx on that file. Then qel's peak memory.
# Needs hyperfine (apt-get install hyperfine); env-cmd and dotenvx (npm install -g env-cmd
# @dotenvx/dotenvx) are timed when installed.
#   bench/run_compare.sh [BUILD_DIR]     (default build/default)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build/default}")
qel=$build/src/qel
devserver=$build/tools/devserver/qel-devserver
work=$(mktemp -d)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Two apps, "ten" and "thousand", with 40-byte values.
python3 - "$work/seed.json" <<'PY'
import json, sys
def app(name, n):
    return {"name": name, "secrets": [{"name": f"secret_{i:04d}", "value": f"value-{i:04d}-" + "x" * 29} for i in range(n)]}
seed = {"organizations": [{"id": "org-bench", "name": "bench", "projects": [{"id": "proj-bench", "name": "bench",
        "apps": [app("ten", 10), app("thousand", 1000)]}]}]}
json.dump(seed, open(sys.argv[1], "w"))
PY

"$devserver" --seed "$work/seed.json" --ca-out "$work/ca.pem" >"$work/devserver.env" 2>"$work/devserver.log" &
server_pid=$!
for _ in $(seq 100); do
  grep -q '^# qel-devserver ready' "$work/devserver.env" && break
  sleep 0.1
done
# shellcheck disable=SC1091
. "$work/devserver.env"
export HOME=$work/home
mkdir -p "$HOME"
cd "$work"
# A cached login holding a token of the server's client (what a browser login leaves, without
# needing the login port).
token=$(curl -sf --cacert "$SSL_CERT_FILE" -u "$QEL_DEVSERVER_CLIENT_ID:$QEL_DEVSERVER_CLIENT_SECRET" \
  -d grant_type=client_credentials "$YRT_AUTH_URL/oauth2/token" |
  python3 -c 'import json,sys; print(json.load(sys.stdin)["access_token"])')
mkdir -p "$HOME/.config/yrt"
python3 - "$token" "$HOME/.config/yrt/credentials.json" <<'PY'
import datetime, json, sys
now = datetime.datetime.now(datetime.timezone.utc)
at = lambda h: (now + datetime.timedelta(hours=h)).strftime("%Y-%m-%dT%H:%M:%SZ")
json.dump({"access_token": sys.argv[1], "refresh_token": "unused", "access_token_expiry": at(1),
           "session_expiry": at(23)}, open(sys.argv[2], "w"))
PY
chmod 600 "$HOME/.config/yrt/credentials.json"
base="http://$YRT_API_ADDRESS/secrets/2022-12-01/organizations/$YRT_ORGANIZATION_ID/projects/$YRT_PROJECT_ID/apps"

for app in ten thousand; do
  # The same variables as a local file, values quoted as dotenv loaders and bash both read them.
  "$qel" run -a "$app" -c env | grep '^SECRET_' | sed "s/=\(.*\)/='\1'/" >"$work/$app.env"
  echo "== $app: $(wc -l <"$work/$app.env") variables"
  cmds=(-n "qel run" "$qel run -a $app -c /bin/true")
  cmds+=(-n "curl + exec" "sh -c \"curl -sf -H 'Authorization: Bearer $token' $base/$app/open -o /dev/null && exec /bin/true\"")
  cmds+=(-n "bash . .env" "bash -c 'set -a; . ./$app.env; exec /bin/true'")
  command -v env-cmd >/dev/null && cmds+=(-n "env-cmd" "env-cmd -f ./$app.env /bin/true")
  command -v dotenvx >/dev/null && cmds+=(-n "dotenvx run" "dotenvx run --quiet -f ./$app.env -- /bin/true")
  hyperfine -N --warmup 5 --min-runs 50 --export-json "$work/$app.json" "${cmds[@]}"
  # The aims compare medians: qel against bash sourcing the file, and qel's time over the floor.
  python3 - "$work/$app.json" <<'PY'
import json, sys
median = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
qel, floor, bash = median["qel run"], median["curl + exec"], median["bash . .env"]
print(f"medians: qel run {qel * 1e3:.2f} ms, curl + exec {floor * 1e3:.2f} ms, bash . .env {bash * 1e3:.2f} ms")
print(f"median qel run / median bash . .env = {qel / bash:.3f}")
print(f"median qel run - median curl + exec = {(qel - floor) * 1e3:.2f} ms")
PY
  # hyperfine runs one command's runs after the other's, so a machine that gets busier or
  # quieter meanwhile moves the ratios; here the three take turns, run by run.
  python3 - "${cmds[2]}" "${cmds[5]}" "${cmds[8]}" <<'PY'
import os, shlex, shutil, statistics, sys, time
names = ["qel run", "curl + exec", "bash . .env"]
argvs = [shlex.split(c) for c in sys.argv[1:4]]
times = {n: [] for n in names}
for round in range(210):
    for name, argv in zip(names, argvs):
        start = time.perf_counter()
        pid = os.posix_spawn(shutil.which(argv[0]), argv, os.environ,
                             file_actions=[(os.POSIX_SPAWN_OPEN, 1, "/dev/null", os.O_WRONLY, 0)])
        os.waitpid(pid, 0)
        if round >= 10:
            times[name].append(time.perf_counter() - start)
m = {n: statistics.median(t) for n, t in times.items()}
print(f"taking turns, medians of 200: qel run {m['qel run'] * 1e3:.2f} ms, curl + exec {m['curl + exec'] * 1e3:.2f} ms, "
      f"bash . .env {m['bash . .env'] * 1e3:.2f} ms; qel / bash = {m['qel run'] / m['bash . .env']:.3f}, "
      f"qel - curl + exec = {(m['qel run'] - m['curl + exec']) * 1e3:.2f} ms")
PY
  /usr/bin/time -f "qel run peak memory ($app): %M KiB" "$qel" run -a "$app" -c /bin/true
done
