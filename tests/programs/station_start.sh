#!/usr/bin/env bash
# balloon-station started as the README and scripts/screenshot.sh start it: its options,
# a balloon file opened at start (a file it refuses is told on stderr, with nobody at the
# screen to answer), a mode chosen and the window's picture written offscreen.
set -u
station=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# The station keeps its preferences and autosave under HOME's XDG folders: a home of its own.
export HOME="$work"
unset XDG_CONFIG_HOME XDG_STATE_HOME
failed=0
check() {  # description, then the condition's result
  if [ "$2" -ne 0 ]; then
    echo "FAILED: $1"
    failed=1
  fi
}

"$station" --help >help.txt
check "--help exits 0" $?
grep -q -- "--screenshot PNG" help.txt
check "--help lists --screenshot" $?

"$station" --mode sideways 2>err.txt
check "an unknown mode is a usage error (exit 2)" $(($? != 2))
grep -q "raw, coarse or fine" err.txt
check "an unknown mode names the choices" $?

for bad in 40,1 5 x,y 3,-1 nan,2; do
  "$station" --distortion "$bad" 2>err.txt
  check "--distortion $bad is a usage error (exit 2)" $(($? != 2))
  grep -q "two percentages of 0..30" err.txt
  check "--distortion $bad names what it takes" $?
done

head -c 5000 /dev/urandom >noise.bal
echo "kept points" >Balloon_Autosave.bal
QT_QPA_PLATFORM=offscreen "$station" --open noise.bal --mode fine --distortion 3,1 \
  --screenshot window.png 2>err.txt
check "the picture is taken despite a refused file (exit 0)" $?
[ -f Balloon_Autosave.bal ]
check "an earlier run's autosave is neither offered nor discarded" $?
grep -q "This Balloon File is NOT Recognized" err.txt
check "the refused file is told on stderr" $?
[ "$(head -c 8 window.png | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ]
check "the picture is a PNG" $?

QT_QPA_PLATFORM=offscreen "$station" --screenshot "$work/no/such/folder/x.png" 2>err.txt
check "a picture that cannot be written exits 1" $(($? != 1))
grep -q "cannot write the picture" err.txt
check "and says so" $?
# Ctrl+C or SIGTERM ends the window with 128 + the signal, through its own handler (a run
# it stops would keep its points in the autosave).
QT_QPA_PLATFORM=offscreen "$station" --simulate 2>err.txt &
pid=$!
sleep 3
kill -TERM "$pid"
wait "$pid"
check "SIGTERM ends the window with exit 143" $(($? != 143))
exit $failed
