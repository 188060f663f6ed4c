#!/usr/bin/env bash
# Reads a job printed under Wine with poppler, which cannot run inside Wine: its page
# count, every page's size in points (rounded), and sample pixels of its pages.
#   check_wine_job.sh JOB.pdf PAGES WIDTH HEIGHT POINTS
# POINTS is a file of lines "page dpi x y r g b" ('#' lines skipped): pixel (x, y) of the
# page rasterised at dpi must be r g b within 40 levels a channel (poppler softens edges
# and Direct2D's colours are not exact).
set -euo pipefail
job=$1 expected=$2 width=$3 height=$4 points=$5
[[ -s $job ]] || { echo "no job at $job: did the print run?"; exit 1; }
pages=$(pdfinfo "$job" | awk '/^Pages:/ {print $2}')
[[ $pages == "$expected" ]] || { echo "the job has $pages pages, not $expected"; exit 1; }
status=0
while read -r page size; do
  [[ $size == "$width $height" ]] || { echo "page $page is $size points, not $width x $height"; status=1; }
done < <(pdfinfo -f 1 -l "$pages" "$job" | awk '$1 == "Page" && $3 == "size:" { printf "%s %.0f %.0f\n", $2, $4, $6 }')
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
checked=0
while read -r page dpi x y r g b; do
  [[ -z $page || $page == \#* ]] && continue
  raster=$work/$page-$dpi.ppm
  [[ -f $raster ]] || pdftoppm -r "$dpi" -f "$page" -l "$page" -singlefile "$job" "${raster%.ppm}"
  read -r columns rows < <(head -n 2 "$raster" | tail -n 1)
  if ((x < 0 || y < 0 || x >= columns || y >= rows)); then
    echo "page $page at ($x, $y) is outside its $columns x $rows pixels at $dpi dpi"
    status=1
    continue
  fi
  offset=$(($(head -n 3 "$raster" | wc -c) + (y * columns + x) * 3))
  read -r pr pg pb < <(od -An -tu1 -j "$offset" -N 3 "$raster")
  for channel in "$r $pr" "$g $pg" "$b $pb"; do
    set -- $channel
    if (($1 - $2 > 40 || $2 - $1 > 40)); then
      echo "page $page at ($x, $y) is $pr $pg $pb, not $r $g $b"
      status=1
      break
    fi
  done
  checked=$((checked + 1))
done <"$points"
((checked > 0)) || { echo "no points to check in $points"; exit 1; }
((status)) || echo "$pages pages of $width x $height points, $checked sample pixels as expected"
exit $status
