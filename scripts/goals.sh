#!/usr/bin/env bash
# Every performance goal in one run: each figure beside its anchor, taken by the same
# program in the same run, and whether the goal is met. The machine's load moves every
# figure, so the load average is printed before and after; take figures on a quiet machine.
#
#   scripts/goals.sh [BUILD]     BUILD: a Release or RelWithDebInfo build folder with the
#                                benchmarks and balloon-cli (default: build)
#
# Needs jq and /usr/bin/time (apt-get install jq time). Takes about five minutes: the fast
# sequence's rows measure six simulated balloons (orders 13 to 18).
set -euo pipefail

build=${1:-build}
for tool in jq /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "goals.sh needs $tool (apt-get install jq time)" >&2; exit 1; }
done
for program in bench/DspBench bench/MlsBench bench/BalloonFileBench bench/DisplayBench \
               bench/DirectivityBench cli/balloon-cli; do
  [ -x "$build/$program" ] || { echo "goals.sh: $build/$program is missing; build the benchmarks first" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# bench PROGRAM FILTER MIN_TIME REPETITIONS: medians into $work/PROGRAM.json
bench() {
  QT_QPA_PLATFORM=offscreen "$build/bench/$1" --benchmark_filter="$2" --benchmark_min_time="$3" \
    --benchmark_repetitions="$4" --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true \
    --benchmark_out="$work/$1.json" --benchmark_out_format=json >/dev/null 2>"$work/$1.err" ||
    { cat "$work/$1.err" >&2; exit 1; }
}
# median PROGRAM RUN_NAME FIELD: one field of a run's median
median() {
  jq -r --arg n "$2" --arg f "$3" \
    '.benchmarks[] | select(.run_name == $n and .aggregate_name == "median") | .[$f]' "$work/$1.json"
}
# row WORK ANCHOR NOW RATIO GOAL MET
row() { printf '| %s | %s | %s | %s | %s | %s |\n' "$@"; }
# calc EXPRESSION: awk arithmetic, three decimals
calc() { awk "BEGIN { printf \"%.3f\", $1 }"; }
# met EXPRESSION: yes when it holds
met() { awk "BEGIN { print (($1) ? \"yes\" : \"no\") }"; }

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
row "Work" "Anchor (same run)" "Now" "Ratio" "Goal" "Met"
row "---" "---" "---" "---" "---" "---"

bench DspBench 'BM_ComplexFft/|BM_CorrelatePairWithMls/18|BM_CorrelatePairSteps/18' 0.2 5
for size in 10 11 12 13 14 15 16 17 18; do
  us=$(median DspBench "BM_ComplexFft/$size" transform_us)
  anchor=$(median DspBench "BM_ComplexFft/$size" anchor_us)
  ratio=$(median DspBench "BM_ComplexFft/$size" per_anchor)
  row "Complex FFT 2^$size" "FFTW, better variant: $(calc "$anchor") µs" "$(calc "$us") µs" \
      "$(calc "$ratio") ×" "≤ 0.9 ×" "$(met "$ratio <= 0.9")"
done
channel=$(median DspBench BM_CorrelatePairWithMls/18 per_channel_us)
plain=$(median DspBench BM_CorrelatePairWithMls/18 anchor_us)
# The goal was set as 0.45 ms beside a plain correlation of 2.35 ms: 0.191 x that anchor.
row "MLS correlation, order 18, per channel" "plain scalar correlation: $(calc "$plain / 1000") ms" \
    "$(calc "$channel / 1000") ms" "$(calc "$channel / $plain") ×" "≤ 0.191 × (0.45 of 2.35 ms)" \
    "$(met "$channel <= 0.191 * $plain")"
# The two permutations alone (fill and read, no transform), beside their own plain run: the
# share of that budget no transform can give back.
passes=$(median DspBench BM_CorrelatePairSteps/18 passes_per_anchor)
plainSteps=$(median DspBench BM_CorrelatePairSteps/18 anchor_us)
fill=$(median DspBench BM_CorrelatePairSteps/18 fill_us)
read=$(median DspBench BM_CorrelatePairSteps/18 read_us)
row "… its fill and read alone, per channel" "plain scalar correlation: $(calc "$plainSteps / 1000") ms" \
    "$(calc "($fill + $read) / 2000") ms" "$(calc "$passes") ×" "(leaves $(calc "0.191 - $passes") × for the transform)" "—"

bench MlsBench 'BM_Measurement/1|BM_EngineRunCompletion/1' 0.3 5
cpu=$(median MlsBench BM_Measurement/1 cpu_time)
anchor=$(median MlsBench BM_Measurement/1 anchor_ms)
row "One measurement, order 18, matched filter on (CPU)" "FFTW's two forward 2^18 transforms: $(calc "$anchor") ms" \
    "$(calc "$cpu") ms" "$(calc "$cpu / $anchor") ×" "≤ 6 ms" "$(met "$cpu <= 6")"
# The whole path of one point: the capture copied and converted, the stages, the slots and
# the matrix; beside the stages alone from the same run.
whole=$(median MlsBench BM_EngineRunCompletion/1 cpu_time)
row "One point, capture bytes to matrix, order 18, matched filter on (CPU)" \
    "the stages alone: $(calc "$cpu") ms" "$(calc "$whole") ms" "$(calc "$whole / $cpu") ×" "≤ 5 ms" \
    "$(met "$whole <= 5")"

bench BalloonFileBench 'BM_ReadFileAnchor|BM_LoadBalloon|BM_WriteFsyncRenameAnchor/folder:1|BM_SaveBalloon' 0.3 5
read=$(median BalloonFileBench BM_ReadFileAnchor cpu_time)
load=$(median BalloonFileBench BM_LoadBalloon cpu_time)
row "Load of a balloon (CPU)" "read() of the file: $(calc "$read") ms" "$(calc "$load") ms" \
    "$(calc "$load / $read") ×" "≤ 1.5 ×" "$(met "$load <= 1.5 * $read")"
floor=$(median BalloonFileBench BM_WriteFsyncRenameAnchor/folder:1/real_time real_time)
save=$(median BalloonFileBench BM_SaveBalloon/real_time real_time)
row "Atomic save of a balloon (wall)" "write + fsync + rename + folder fsync: $(calc "$floor") ms" \
    "$(calc "$save") ms" "$(calc "$save / $floor") ×" "≤ 1.2 ×" "$(met "$save <= 1.2 * $floor")"

# The window's redraw beside the same view drawn into an image. Offscreen here; for the
# real window run DisplayBench under xvfb-run -s "-screen 0 1280x1024x24" with
# QT_QPA_PLATFORM=xcb.
bench DisplayBench 'SurfaceFineWindow|SurfaceFineQImage' 0.5 3
redraw=$(median DisplayBench SurfaceFineWindow cpu_time)
image=$(median DisplayBench SurfaceFineQImage cpu_time)
updates=$(median DisplayBench SurfaceFineWindow updates_per_redraw)
row "Surface redraw, 5° Fine, in the window (CPU)" "the same view into an image: $(calc "$image") ms" \
    "$(calc "$redraw") ms, $(calc "$updates") updates" "$(calc "$redraw / $image") ×" "≤ 4 ms, one update" \
    "$(met "$redraw <= 4 && $updates == 1")"

bench DirectivityBench 'ExportAll5Deg|ExportDiskFloorAnchor' 0.1 3
export=$(median DirectivityBench ExportAll5Deg/real_time real_time)
disk=$(median DirectivityBench ExportDiskFloorAnchor/real_time real_time)
row "Export, 5°, all formats (wall)" "one file of the same bytes, one fsync: $(calc "$disk") ms" \
    "$(calc "$export") ms" "$(calc "$export / $disk") ×" "≤ 1000 ms" "$(met "$export <= 1000")"

cli=$(realpath "$build/cli/balloon-cli")
(cd "$work" && "$cli" simulate --step 5 --order 13 --out five.bal >/dev/null)
/usr/bin/time -f '%M' -o "$work/peak" "$cli" export "$work/five.bal" --out "$work/five" >/dev/null
peak=$(tail -n 1 "$work/peak")
row "Export of a simulated 5° balloon, peak memory" "—" "$(calc "$peak / 1024") MB" "—" "≤ 80 MB" \
    "$(met "$peak / 1024 <= 80")"

line=$(cd "$work" && "$cli" simulate --step 10 --order 16 --out ten.bal)
cpu=$(sed -n 's/.*(CPU \([0-9.]*\) s).*/\1/p' <<<"$line")
row "balloon-cli simulate --step 10 --order 16 (CPU)" "—" "$cpu s" "—" "≤ 15 s" "$(met "$cpu <= 15")"

# The fast sequence on the station's own clock (exact: the simulated clock), beside the
# station's physical floor for the same run: 666 moves of 10° (13,890 steps at 4000 steps/s
# with a 40 ms ramp, 3.5125 s, plus the 1 s settle) and 667 recordings of a lead-in and one
# period (min(L, 16,800) + L frames at 48 kHz, at most the whole 263,500).
seconds() { awk -F: '{ s = 0; for (i = 1; i <= NF; ++i) s = 60 * s + $i; print s }' <<<"$1"; }
for order in 13 14 15 16 17 18; do
  line=$(cd "$work" && "$cli" simulate --step 10 --order "$order" --fast --out fast.bal)
  clock=$(sed -n 's/.* \([0-9:]*\) on the station.s clock.*/\1/p' <<<"$line")
  floor=$(awk -v n="$order" 'BEGIN { L = 2^n - 1; lead = (L < 16800) ? L : 16800;
    f = L + lead; if (f > 263500) f = 263500; printf "%.1f", 666 * (3.5125 + 1) + 667 * f / 48000 }')
  now=$(seconds "$clock")
  row "Fast sequence, 10°, order $order, settle 1 s (station clock)" \
      "physical floor: $(calc "$floor / 60") min" "$clock ($(calc "$now / 60") min)" \
      "$(calc "$now / $floor") ×" "≤ 1.1 ×" "$(met "$now <= 1.1 * $floor")"
done

echo
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
