#!/usr/bin/env bash
# The second-launch hand-off: while a first vornik runs, the wall time of a
# second `vornik` (connect to the single-instance socket, send, exit 0),
# against /bin/true as the floor of exec itself; then what that second launch
# loads: no GTK, no WebKit, not the GTK backend module. Runs inside
# tests/e2e/lib/hermetic (see ./run), so the first instance is ours alone.
#
#   handoff.sh [--runs N] [--profile-runs N]
set -euo pipefail

runs=2000
profile_runs=300
while [ $# -gt 0 ]; do
    case "$1" in
    --runs) runs=$2; shift 2 ;;
    --profile-runs) profile_runs=$2; shift 2 ;;
    *) echo "handoff: unknown option $1" >&2; exit 2 ;;
    esac
done

vornik="$VORNIK_BUILD_DIR/bin/vornik"
results=${BENCH_RESULTS:-$E2E_WORK/results.txt}
work=$E2E_WORK

report() {
    printf '%s\n' "$*" | tee -a "$results"
}

machine() {
    printf '%s  %s cpus  load average %s' "$(date -u +%Y-%m-%dT%H:%M:%SZ)" "$(nproc)" "$(cut -d' ' -f1-3 /proc/loadavg)"
}

report "== second-launch hand-off ($(machine))"

first_pid=
stop_first() {
    if [ -n "$first_pid" ]; then
        kill -TERM -- "-$first_pid" 2>/dev/null || true
        wait "$first_pid" 2>/dev/null || true
    fi
}
trap stop_first EXIT

# The paths of the Unix sockets that process $1 listens on, from the
# kernel's table. The app chooses its socket's folder (its runtime folder when
# that is private and the path fits, else /tmp); asking the running process
# keeps that choice in one place.
listening_sockets() {
    local inodes
    inodes=$(for fd in "/proc/$1"/fd/*; do readlink "$fd"; done 2>/dev/null | sed -n 's/^socket:\[\([0-9]*\)\]$/\1/p')
    [ -n "$inodes" ] || return 0
    # Flags 00010000: listening. The path is everything after the seventh field.
    awk -v inodes="$inodes" '
        BEGIN { n = split(inodes, list, "\n"); for (i = 1; i <= n; i++) wanted[list[i]] = 1 }
        NR > 1 && $4 == "00010000" && ($7 in wanted) {
            path = $0
            for (i = 1; i <= 7; i++) sub(/^ *[^ ]+ /, "", path)
            if (path ~ /^\//) print path
        }' /proc/net/unix
}

# The first instance, in a process group of its own.
setsid "$vornik" >"$work/first.log" 2>&1 &
first_pid=$!
socket=
for _ in $(seq 600); do
    socket=$(listening_sockets "$first_pid")
    [ -n "$socket" ] && xdotool search --onlyvisible --name '^فورنيك$' >/dev/null 2>&1 && break
    kill -0 "$first_pid" 2>/dev/null || { report "the first instance ended: $(tail -5 "$work/first.log")"; exit 1; }
    sleep 0.1
done
[ -n "$socket" ] || { report "the first instance never listened on a socket"; exit 1; }
[ "$(grep -c '' <<<"$socket")" -eq 1 ] || { report "the first instance listens on more than one socket:" $socket; exit 1; }
[ -S "$socket" ] || { report "the first instance listens on $socket, which is not a socket file"; exit 1; }
report "first instance: pid $first_pid, $(ls "/proc/$first_pid/fd" | wc -l) open descriptors, listening on $socket"

# One launch by hand first: it must hand over and exit 0.
rc=0
"$vornik" --bench-probe || rc=$?
report "a second launch exits $rc"
[ "$rc" -eq 0 ] || exit 1

# Floors to read the figure against: exec of a C program that returns at
# once, and a C++ program that loads the same shared objects as vornik
# (libstdc++, ICU, Brotli) and returns: what any second launch of a C++
# program linked like this one costs before it does anything.
floors=()
mkdir -p "$work/floors"
echo 'int main(void) { return 0; }' >"$work/floors/exec-floor.c"
cat >"$work/floors/link-floor.cpp" <<'EOF'
#include <brotli/decode.h>
#include <string>
#include <unicode/uidna.h>
int main(int argc, char**)
{
    // Never true: the calls keep both libraries loaded, as in vornik.
    if (argc > 1000) {
        UErrorCode error = U_ZERO_ERROR;
        uidna_openUTS46(0, &error);
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    }
    return std::string(static_cast<size_t>(argc), 'x').size() == 1000;
}
EOF
if cc -O2 -o "$work/floors/exec-floor" "$work/floors/exec-floor.c" 2>>"$work/floors/build.log" &&
    c++ -O2 -o "$work/floors/link-floor" "$work/floors/link-floor.cpp" -licuuc -lbrotlidec 2>>"$work/floors/build.log"; then
    floors=(--command-name "C program, return 0 (exec floor)" "$work/floors/exec-floor"
        --command-name "C++ with vornik's libraries (link floor)" "$work/floors/link-floor")
else
    report "could not build the floor programs (see $work/floors/build.log)"
fi

# Wall time, no shell in between (-N), many runs, after a warm-up.
if command -v hyperfine >/dev/null 2>&1; then
    hyperfine -N --warmup "$((runs < 50 ? runs : 50))" --runs "$runs" --export-json "$work/hyperfine.json" \
        --command-name "vornik (second launch)" "$vornik" \
        --command-name "/bin/true" /bin/true "${floors[@]}" >"$work/hyperfine.txt" 2>&1
    python3 - "$work/hyperfine.json" <<'EOF' | tee -a "$results"
import json, statistics, sys
data = json.load(open(sys.argv[1]))["results"]
def q(times, p):
    times = sorted(times)
    at = (len(times) - 1) * p
    low, high = int(at), min(int(at) + 1, len(times) - 1)
    return times[low] + (times[high] - times[low]) * (at - low)
medians = {}
for r in data:
    t = [x * 1000 for x in r["times"]]
    medians[r["command"]] = statistics.median(t)
    print(f'{r["command"]:42s} median {statistics.median(t):7.3f} ms  IQR {q(t, .25):.3f}-{q(t, .75):.3f}  '
          f'min {min(t):.3f}  max {max(t):.3f}  (n={len(t)})  user {r["user"]*1000:.3f} ms  system {r["system"]*1000:.3f} ms')
names = list(medians)
vornik = medians[names[0]]
for other in names[1:]:
    print(f'vornik / {other}: {vornik / medians[other]:.2f} ({vornik - medians[other]:+.3f} ms)')
print('goal: median <= 2 ms')
EOF
else
    report "hyperfine is not installed (Debian package hyperfine); timing with a shell loop"
    start=$(date +%s%N)
    for _ in $(seq "$runs"); do "$vornik"; done
    end=$(date +%s%N)
    report "vornik (second launch): mean $(((end - start) / runs / 1000)) us over $runs runs"
fi

# What the second launch loads. The dynamic loader names every object it
# maps (LD_DEBUG=libs), and strace lists every file it opens.
LD_DEBUG=libs LD_DEBUG_OUTPUT="$work/ld-debug" "$vornik"
ld_log=$(ls "$work"/ld-debug.* | head -n1)
loaded=$(grep -o 'calling init: [^ ]*' "$ld_log" | sed 's/calling init: //' | sort -u)
report "objects initialised by a second launch (LD_DEBUG=libs, 'calling init'):"
while IFS= read -r object; do report "    $object"; done <<<"$loaded"
if grep -Eq 'lib(gtk|gdk|webkit|javascriptcore|vornik-gtk)' "$ld_log"; then
    report "FAIL: the second launch loads GTK, WebKit or the GTK backend"
    grep -E 'lib(gtk|gdk|webkit|javascriptcore|vornik-gtk)' "$ld_log" | awk 'NR <= 5' | tee -a "$results"
    status=1
else
    report "no libgtk, libgdk, libwebkit2gtk, libjavascriptcoregtk or libvornik-gtk is found, mapped or initialised"
    status=0
fi
if command -v strace >/dev/null 2>&1; then
    strace -f -qq -e trace=openat,open,connect,execve -o "$work/strace.txt" "$vornik"
    report "strace of a second launch: $(grep -c 'open' "$work/strace.txt") opens, $(grep -Ec 'lib(gtk|gdk|webkit|javascriptcore|vornik-gtk)' "$work/strace.txt") of GTK/WebKit/backend files; $(grep -c '^' "$work/strace.txt") system calls traced"
    grep -E 'connect\(' "$work/strace.txt" | sed 's/^/    /' | tee -a "$results"
    if ! grep -F "connect(" "$work/strace.txt" | grep -qF "\"$socket\""; then
        report "FAIL: the second launch never connects to the first instance's socket $socket"
        status=1
    fi
    strace -c -f -o "$work/strace-count.txt" "$vornik"
fi
# Where a second launch spends its time: the dynamic loader's own count, and
# a sampled profile of many second launches (CPU time, by library and by
# function, callees included).
LD_DEBUG=statistics LD_DEBUG_OUTPUT="$work/ld-statistics" "$vornik"
report "dynamic loader (LD_DEBUG=statistics): $(grep -h 'total startup time in dynamic loader' "$work"/ld-statistics.* | sed 's/.*: *//' | head -n1), $(grep -h 'number of relocations:' "$work"/ld-statistics.* | sed 's/.*: *//' | head -n1) relocations"
if ! command -v perf >/dev/null 2>&1; then
    report "perf is not installed (Debian package linux-perf): no profile"
elif ! perf record -q -F 2000 -o "$work/perf.data" -- bash -c 'for _ in $(seq "$1"); do "$0"; done' "$vornik" "$profile_runs" >"$work/perf-record.log" 2>&1; then
    report "perf could not record here (see $work/perf-record.log): no profile"
else
    # awk rather than head: head would leave perf writing into a closed pipe,
    # and pipefail would end the benchmark there.
    report "profile of $profile_runs second launches (self time, the launching shell left out), by object:"
    perf report -i "$work/perf.data" --no-children --sort comm,dso -g none 2>>"$work/perf-report.log" |
        awk '$2 == "vornik" { sub("%", "", $1); share[$3] = $1; total += $1 }
             END { for (dso in share) printf "    %5.1f%%  %s\n", 100 * share[dso] / total, dso }' |
        sort -rn | awk 'NR <= 10' | tee -a "$results"
    report "by function (top 20, share of the second launches' own samples):"
    perf report -i "$work/perf.data" --comm vornik --no-children --sort dso,sym --percentage relative -g none 2>>"$work/perf-report.log" |
        awk '/^ +[0-9]/ && ++shown <= 20 { print "    " $0 }' | tee -a "$results"
fi
if kill -0 "$first_pid" 2>/dev/null; then
    report "the first instance still runs: $(ls "/proc/$first_pid/fd" | wc -l) open descriptors"
else
    report "FAIL: the first instance ended during the second launches: $(tail -5 "$work/first.log")"
    status=1
fi
report "finished $(machine)"
exit "$status"
