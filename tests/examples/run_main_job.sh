#!/usr/bin/env bash
# Runs examples/main-job.sh headless on an existing build into a fresh folder: it must exit 0, and
# the files it wrote must pass main_job_files (the pictures, the recording's 250 frames).
#
#   run_main_job.sh SOURCE_DIR BUILD_DIR CHECKER
set -euo pipefail
source_dir=$1
build_dir=$2
checker=$3
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
status=0
KV_MAIN_JOB_OUT=$out KV_MAIN_JOB_BUILD=$build_dir "$source_dir/examples/main-job.sh" || status=$?
if [[ $status -ne 0 ]]; then
  echo "FAIL: examples/main-job.sh exited with $status"
  exit 1
fi
"$checker" "$out" 250 10
