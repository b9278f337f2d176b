#!/usr/bin/env bash
# One stage of the scripted tour as a test: tour-stage.sh SNAPORA OUT STAGE runs
# `SNAPORA tour --out OUT --stage STAGE` into a fresh OUT, its home and keychain inside it, and
# exits with the tour's status. The tour prints the stage's verdict and, when it failed, why.
set -euo pipefail
snapora="$1" out="$2" stage="$3"
rm -rf "$out"
mkdir -p "$out"
export SNAPORA_HOME="$out/home" SNAPORA_KEYCHAIN="$out/keychain.plist"
status=0
"$snapora" tour --out "$out" --stage "$stage" || status=$?
if [ "$status" -ne 0 ]; then
  echo "tour stage $stage: exit status $status; its screenshots, files and summary.json are in $out"
fi
exit "$status"
