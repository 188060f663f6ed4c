#!/usr/bin/env bash
# Reads the job that the typical print under Wine kept (wine-output/job.pdf) with
# poppler, which cannot run inside Wine: three pages of letter paper, and page 2 at
# 96 dpi showing the image at 50 % on the paper, as the scenario checks on the stand-in.
#   check_wine_job.sh JOB.pdf
set -euo pipefail
job=$1
[[ -s $job ]] || { echo "no job at $job: did wine.test_scenarios print?"; exit 1; }
pages=$(pdfinfo "$job" | awk '/^Pages:/ {print $2}')
[[ $pages == 3 ]] || { echo "the job has $pages pages, not 3"; exit 1; }
size=$(pdfinfo -f 1 -l 1 "$job" | awk '/^Page +1 size:/ {print $4, $6}')
[[ $size == "612 792" ]] || { echo "page 1 is $size points, not 612 x 792"; exit 1; }
status=0
# x y r g b: the blue frame of the image at 50 %, the white paper around it.
while read -r x y r g b; do
  read -r pr pg pb < <(pdftoppm -r 96 -f 2 -l 2 -x "$x" -y "$y" -W 1 -H 1 "$job" | tail -c 3 | od -An -tu1)
  for channel in "$r $pr" "$g $pg" "$b $pb"; do
    set -- $channel
    if (($1 - $2 > 40 || $2 - $1 > 40)); then
      echo "page 2 at ($x, $y) is $pr $pg $pb, not $r $g $b"
      status=1
      break
    fi
  done
done <<'POINTS'
208 528 0 0 160
608 528 0 0 160
408 268 0 0 160
198 528 255 255 255
408 798 255 255 255
POINTS
exit $status
