#!/usr/bin/env bash
# The job the replay print control wrote under Wine (wine.replay_print_control_test),
# read with qpdf and poppler, readers independent of our PDF writer, against what the
# test drew directly into 300-dpi bitmaps (reference-N.ppm) and the page sizes it
# printed (pages.txt: page, width and height in points). Each page must be one image
# filling the page at 300 ppi whose pixels, as poppler decodes them, equal the direct
# drawing exactly; the page poppler rasterises at 300 dpi must show that image in
# place. Usage: check_replay_pages.sh FOLDER
set -euo pipefail
folder=$1
pdf=$folder/job.pdf
[[ -s $pdf && -s $folder/pages.txt ]] || { echo "no job or page list in $folder" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

qpdf --check "$pdf" >"$work/qpdf" || { cat "$work/qpdf" >&2; exit 1; }
expected=$(wc -l <"$folder/pages.txt")
pages=$(pdfinfo "$pdf" | awk '/^Pages:/ { print $2 }')
[[ $pages == "$expected" ]] || { echo "the job has $pages pages, expected $expected" >&2; exit 1; }
pdfimages -list "$pdf" | tail -n +3 >"$work/images"

# Bytes of two same-sized PPM files that differ by more than 64 levels.
far_apart() {
  { cmp -l "$1" "$2" || true; } | awk 'function oct(s,  n, i) { for (i = 1; i <= length(s); ++i) n = n * 8 + substr(s, i, 1); return n }
    { d = oct($2) - oct($3); if (d > 64 || d < -64) ++far } END { print far + 0 }'
}

status=0
while read -r page width height; do
  fail() { echo "page $page: $*" >&2; status=1; }
  size=$(pdfinfo -f "$page" -l "$page" "$pdf" | awk -v p="$page" '$1 == "Page" && $2 == p && $3 == "size:" { print $4, $6 }')
  [[ $size == "$width $height" ]] || { fail "$size points, expected $width $height"; continue; }
  reference=$folder/reference-$page.ppm
  pixels=$(head -n 2 "$reference" | tail -n 1)
  # page num type width height color comp bpc enc interp object generation x-ppi y-ppi ...
  images=$(awk -v p="$page" '$1 == p { print $4 "x" $5, $6, $8, $13, $14 }' "$work/images")
  [[ $images == "${pixels/ /x} rgb 8 300 300" ]] ||
    { fail "images '$images', expected one ${pixels/ /x} rgb 8-bit image at 300 ppi"; continue; }
  pdfimages -f "$page" -l "$page" "$pdf" "$work/image"
  cmp -s "$work/image-000.ppm" "$reference" ||
    fail "$(cmp -l "$work/image-000.ppm" "$reference" | wc -l) bytes of its image differ from the direct drawing"
  # Poppler softens an image's edges even at one image pixel per device pixel (by up to
  # some 200 levels in single pixels, under 0.2 % of the bytes); a page image out of
  # place or turned differs in several per cent.
  pdftoppm -r 300 -f "$page" -l "$page" -singlefile "$pdf" "$work/page"
  [[ $(head -n 2 "$work/page.ppm" | tail -n 1) == "$pixels" ]] ||
    { fail "rasterised as $(head -n 2 "$work/page.ppm" | tail -n 1) pixels, expected $pixels"; continue; }
  far=$(far_apart "$work/page.ppm" "$reference")
  total=$(($(stat -c %s "$reference") - $(head -n 3 "$reference" | wc -c)))
  ((far * 200 < total)) || fail "$far of $total bytes of the rasterised page are far from the direct drawing"
  rm -f "$work"/image-*.ppm
  ((status)) || echo "page $page: $width x $height points, its image equal to the direct drawing"
done <"$folder/pages.txt"
exit $status
