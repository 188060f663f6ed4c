#!/usr/bin/env bash
# The shipped PDB as Visual Studio, WinDbg and a symbol server take it: the DLL's one
# CodeView entry names quorbel_print.pdb without a folder, with the PDB's GUID and age;
# the PDB has the four exports as public functions at the exports' addresses, and line
# records for every source file of the library. An address inside each export reads back
# as that export and a line of its source, from the PDB (llvm-symbolizer, beside the
# stripped DLL) and from the DWARF file (addr2line, as the host guide's crash recipe has
# it). Then no folder of the build machine (the checkout's, the build's) is in the DLL,
# the PDB or the DWARF file, in single bytes or as UTF-16.
#   tests/repository/check_pdb.sh ROOT BIN_DIR VERSION [FOLDER...]
#   (BIN_DIR holds quorbel_print.dll, quorbel_print.pdb and quorbel_print.dll.debug; the
#   FOLDERs are checked besides ROOT)
set -euo pipefail
root=$(cd "$1" && pwd)
bin=$2
version=$3
shift 3
tool() {
  local t
  for t in "$1-16" "/usr/lib/llvm-16/bin/$1" "$1-14" "$1"; do
    command -v "$t" && return
  done
  echo "$1 is not installed (package llvm-16)" >&2
  exit 1
}
readobj=$(tool llvm-readobj)
pdbutil=$(tool llvm-pdbutil)
symbolizer=$(tool llvm-symbolizer)
dll=$bin/quorbel_print.dll
pdb=$bin/quorbel_print.pdb
debug=$bin/quorbel_print.dll.debug
fail() { echo "pdb: $*"; exit 1; }
[[ -f $pdb ]] || fail "no quorbel_print.pdb beside the DLL"

# The CodeView entry: one, naming the PDB by its file name only.
directory=$("$readobj" --coff-debug-directory "$dll")
(($(grep -c 'Type: CodeView' <<<"$directory") == 1)) || { echo "$directory"; fail "not one CodeView entry in the DLL"; }
name=$(sed -n 's/^ *PDBFileName: //p' <<<"$directory")
[[ $name == quorbel_print.pdb ]] || fail "the DLL names the PDB \"$name\", not quorbel_print.pdb"
# GUID: readobj shows the entry's 16 bytes, pdbutil the GUID's text, whose first three
# fields are those bytes little-endian.
read -r -a g < <(sed -n 's/^ *PDBGUID: (\(.*\))$/\1/p' <<<"$directory")
((${#g[@]} == 16)) || fail "no PDB GUID in the CodeView entry"
dll_guid="{${g[3]}${g[2]}${g[1]}${g[0]}-${g[5]}${g[4]}-${g[7]}${g[6]}-${g[8]}${g[9]}-${g[10]}${g[11]}${g[12]}${g[13]}${g[14]}${g[15]}}"
dll_age=$(sed -n 's/^ *PDBAge: //p' <<<"$directory")
summary=$("$pdbutil" dump --summary "$pdb")
pdb_guid=$(sed -n 's/^ *GUID: //p' <<<"$summary")
pdb_age=$(sed -n 's/^ *Age: //p' <<<"$summary")
[[ ${dll_guid^^} == "${pdb_guid^^}" ]] || fail "the DLL asks for GUID $dll_guid, the PDB is $pdb_guid"
[[ $dll_age == "$pdb_age" ]] || fail "the DLL asks for age $dll_age, the PDB has $pdb_age"
echo "pdb: the DLL names quorbel_print.pdb, GUID $pdb_guid age $pdb_age as the PDB's"

# Publics: each export a public function whose address (section:offset) is the export's RVA.
sections=$("$readobj" --sections "$dll" | sed -n 's/^ *VirtualAddress: //p')
mapfile -t section_rva <<<"$sections"
exports=$("$readobj" --coff-exports "$dll")
publics=$("$pdbutil" dump --publics "$pdb")
for f in QP_StartPrintV3 QP_PollPrint QP_GetPrintPhase QP_ClosePrint; do
  rva=$(grep -A1 "Name: $f\$" <<<"$exports" | sed -n 's/^ *RVA: //p')
  [[ -n $rva ]] || fail "the DLL does not export $f"
  addr=$(grep -A1 "S_PUB32 .*\`$f\`\$" <<<"$publics" | sed -n 's/^ *flags = function, addr = \([0-9]*\):\([0-9]*\)$/\1 \2/p')
  [[ -n $addr ]] || fail "no public function $f in the PDB"
  read -r section offset <<<"$addr"
  ((section_rva[10#$section - 1] + 10#$offset == rva)) ||
    fail "$f: the PDB's public is at $section:$offset, the export at RVA $rva"
done
echo "pdb: the four exports are public functions at their exports' addresses"

# Line records: every source file of the library has some, under the release's folder.
lines=$("$pdbutil" dump --l "$pdb")
missing=0 count=0
while read -r source; do
  count=$((count + 1))
  windows_path="C:\\quorbel_print-$version\\${source//\//\\}"
  # A file's name, then its first block of line entries.
  if ! grep -A1 -F "$windows_path (" <<<"$lines" | grep -q 'line/addr entries = [1-9]'; then
    echo "no line records for $source (as $windows_path)"
    missing=1
  fi
done < <(cd "$root" && find base session dialog document options settings -name "*.cpp" | sort)
((missing == 0)) || fail "sources without line records"
((count > 0)) || fail "no library sources found under $root"
echo "pdb: line records for all $count sources of the library"

# The crash recipes: an address a little inside each export, as a dump or a report has it.
image_base=$("$readobj" --file-headers "$dll" | sed -n 's/^ *ImageBase: //p')
for f in QP_StartPrintV3 QP_PollPrint QP_GetPrintPhase QP_ClosePrint; do
  rva=$(grep -A1 "Name: $f\$" <<<"$exports" | sed -n 's/^ *RVA: //p')
  printf -v address '0x%x' $((image_base + rva + 4))
  from_pdb=$(cd "$bin" && "$symbolizer" --obj=quorbel_print.dll "$address" | head -2 | tr '\n' ' ')
  [[ $from_pdb =~ ^$f\ C:\\quorbel_print-$version\\session\\[a-z_]+\.cpp:[1-9] ]] ||
    fail "llvm-symbolizer reads $address (in $f) from the PDB as: $from_pdb"
  from_dwarf=$(x86_64-w64-mingw32-addr2line -f -e "$debug" "$address" | tr '\n' ' ')
  [[ $from_dwarf =~ ^$f\ (\./)?session/[a-z_]+\.cpp:[1-9] ]] ||
    fail "addr2line reads $address (in $f) from the DWARF file as: $from_dwarf"
done
echo "pdb: an address in each export reads back as it, with its source line, from the PDB and the DWARF file"

# No folder of the build machine, as bytes or as UTF-16LE, in any of the three files.
for folder in "$root" "$(cd "$root" && pwd -P)" "$@"; do
  utf16=$(printf '%s' "$folder" | iconv -f UTF-8 -t UTF-16LE | od -An -v -tx1 | tr -d ' \n' | sed 's/../\\x&/g')
  for f in "$dll" "$pdb" "$debug"; do
    grep -qaF -- "$folder" "$f" && fail "$(basename "$f") holds the build machine's folder $folder"
    LC_ALL=C grep -qaP -- "$utf16" "$f" && fail "$(basename "$f") holds the build machine's folder $folder in UTF-16"
  done
done
echo "pdb: no folder of the build machine in the DLL, the PDB or the DWARF file"
