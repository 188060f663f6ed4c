#!/usr/bin/env bash
# The example host's whole print under Wine, in the prefix where the print system
# component is registered: the component's scripted user (QP_DIALOG_USER) shows a page
# and presses Print, the host must say "submitted" and exit 0, and its job, read with
# poppler outside Wine (check_wine_job.sh), must hold one page of the paper per image,
# each showing its image where the layout puts it: fitted to the printable area, and
# at 50 % of its size on the paper's centre when the user chose that.
#   tests/windows/example_host_print_test.sh WINE HOST_EXE   (WINEPREFIX: the component's)
set -uo pipefail
wine=$1 host=$(realpath "$2")
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Z:\... for a Linux path; cmd below takes them unquoted, so they must have no spaces.
windows() { printf 'Z:%s' "${1//\//\\}"; }

# Page images of different sizes and orientations at 96 dpi (24-bit BMPs, which WIC
# reads), each in four quadrants: red, green at the top; blue, black at the bottom. A
# page turned, mirrored, shifted or scaled wrongly shows another colour somewhere.
# The BMP is written bottom-up, as its format has it.
bmp() {
  perl -e '
    my ($file, $w, $h) = @ARGV;
    my $row = ($w * 3 + 3) & ~3;
    open(my $out, ">:raw", $file) or die "$file: $!";
    print $out pack("A2 V v v V", "BM", 54 + $row * $h, 0, 0, 54);
    print $out pack("V l l v v V V l l V V", 40, $w, $h, 1, 24, 0, $row * $h, 3780, 3780, 0, 0);
    for my $y (reverse 0 .. $h - 1) {
      my $line = "";
      for my $x (0 .. $w - 1) {
        my @rgb = $y < $h / 2 ? ($x < $w / 2 ? (255, 0, 0) : (0, 160, 0))
                              : ($x < $w / 2 ? (0, 0, 255) : (0, 0, 0));
        $line .= pack("C3", reverse @rgb);
      }
      print $out $line . ("\0" x ($row - $w * 3));
    }' "$@"
}
mkdir -p "$work/pages"
images=("1.bmp 480 320" "2.bmp 300 500" "3.bmp 200 200")
for image in "${images[@]}"; do
  read -r name width height <<<"$image"
  bmp "$work/pages/$name" "$width" "$height"
done

# The paper: the printer model's default, A4, turned to page 1's landscape; its
# imageable area is 18 points in from every edge.
paper_width=841.89 paper_height=595.276 inset=18

# points SCALE: the sample pixels of every page at 300 dpi, for the image fitted to the
# printable area (SCALE fit) or at SCALE per cent, centred: points inside each quadrant,
# and either side of each edge of the image.
points() {
  local page=0 image name width height
  for image in "${images[@]}"; do
    read -r name width height <<<"$image"
    page=$((page + 1))
    awk -v page=$page -v w=$((width * 3 / 4)) -v h=$((height * 3 / 4)) -v scale="$1" \
      -v pw=$paper_width -v ph=$paper_height -v inset=$inset 'BEGIN {
      s = scale / 100
      if (scale == "fit") { s = (pw - 2 * inset) / w; if ((ph - 2 * inset) / h < s) s = (ph - 2 * inset) / h }
      left = (pw - w * s) / 2; top = (ph - h * s) / 2; d = 300 / 72
      split("0.1 0.25 0.4 0.6 0.75 0.9", f, " ")
      for (i = 1; i <= 6; ++i) for (j = 1; j <= 6; ++j) {
        colour = f[j] < 0.5 ? (f[i] < 0.5 ? "255 0 0" : "0 160 0") : (f[i] < 0.5 ? "0 0 255" : "0 0 0")
        printf "%d 300 %d %d %s\n", page, (left + f[i] * w * s) * d, (top + f[j] * h * s) * d, colour
      }
      # 3 points inside and outside each edge, a quarter along it: the size and place
      # of the image to a few points.
      x1 = left * d; x2 = (left + w * s) * d; y1 = top * d; y2 = (top + h * s) * d; e = 3 * d
      xq = (left + w * s / 4) * d; xr = (left + w * s * 3 / 4) * d; yq = (top + h * s / 4) * d
      printf "%d 300 %d %d 255 0 0\n%d 300 %d %d 255 255 255\n", page, x1 + e, yq, page, x1 - e, yq
      printf "%d 300 %d %d 0 160 0\n%d 300 %d %d 255 255 255\n", page, x2 - e, yq, page, x2 + e, yq
      printf "%d 300 %d %d 255 0 0\n%d 300 %d %d 255 255 255\n", page, xq, y1 + e, page, xq, y1 - e
      printf "%d 300 %d %d 0 0 0\n%d 300 %d %d 255 255 255\n", page, xr, y2 - e, page, xr, y2 + e
    }'
  done
}

# run NAME SCALE SCRIPT: prints the folder with the scripted user SCRIPT and checks the job.
run() {
  local name=$1 scale=$2 script=$3 output rc
  mkdir -p "$work/$name/job" "$work/$name/local"
  # A profile folder of its own, so that no run reads a scaling choice another one
  # remembered. Wine sets LOCALAPPDATA itself at a program's start, so cmd sets it.
  output=$(QP_DIALOG_USER=$script QP_JOB_FOLDER=$(windows "$work/$name/job") "$wine" cmd /c \
    "set LOCALAPPDATA=$(windows "$work/$name/local")&& $(windows "$host") $(windows "$work/pages")" 2>&1)
  rc=$?
  if [[ $rc != 0 ]] || ! grep -q "^submitted: ${#images[@]} pages printed" <<<"$output"; then
    echo "FAILED: '$script' gave exit status $rc (expected 0 and submitted), output:"
    echo "$output"
    return 1
  fi
  points "$scale" >"$work/$name.points"
  local jobs=("$work/$name/job"/*.pdf)
  if [[ ! -s $work/$name/local/quorbelPDF/logs/scaling-trace.txt ]]; then
    echo "FAILED: '$script' did not use its own LOCALAPPDATA"
    return 1
  elif ((${#jobs[@]} != 1)); then
    echo "FAILED: '$script' left ${#jobs[@]} jobs: ${jobs[*]}"
    return 1
  elif bash "$here/check_wine_job.sh" "${jobs[0]}" ${#images[@]} 842 595 "$work/$name.points"; then
    echo "ok: '$script': submitted, its job holds its pages"
  else
    echo "FAILED: the job of '$script' (above)"
    return 1
  fi
}
# refused SCRIPT PATTERN...: a script the component cannot play ends the print with exit
# status 1 and says so, rather than leave the dialog open; each PATTERN must be a line.
refused() {
  local script=$1 output rc pattern
  shift
  output=$(QP_DIALOG_USER=$script "$wine" "$host" "$(windows "$work/pages")" 2>&1)
  rc=$?
  for pattern in "$@"; do
    if [[ $rc != 1 ]] || ! grep -q "$pattern" <<<"$output"; then
      echo "FAILED: '$script' gave exit status $rc (expected 1 and '$pattern'), output:"
      echo "$output"
      return 1
    fi
  done
  echo "ok: '$script' -> 1"
}
# The cases run at the same time (each program is its own process with its own scripted
# user, job folder and profile folder); their reports follow in order.
# A script that does not parse: the start fails.
refused "show 1" "^qpprintsystem: QP_DIALOG_USER: .*print or cancel" "^cannot start printing: 0x80070057" \
  >"$work/case-1.log" 2>&1 &
# An action the dialog turns down: the user cancels.
refused "set qpNoSuchOption 1; print" "^cancelled" \
  "^qpprintsystem: dialog user: line 1 'set qpNoSuchOption 1': the dialog refused it" >"$work/case-2.log" 2>&1 &
run fit fit "show 1; print" >"$work/case-3.log" 2>&1 &
run custom 50 "set qpScaleMode custom; set qpScalePercent 50; show 1; print" >"$work/case-4.log" 2>&1 &
failures=0
for _ in 1 2 3 4; do
  wait -n || failures=$((failures + 1))
done
cat "$work"/case-{1,2,3,4}.log
((failures == 0))
