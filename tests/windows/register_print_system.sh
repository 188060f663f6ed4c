#!/usr/bin/env bash
# Registers the print system component's runtime classes in a Wine prefix, as combase
# finds them: HKLM\Software\Microsoft\WindowsRuntime\ActivatableClassId\<class>, value
# DllPath. With --remove it takes them out again.
#   register_print_system.sh WINE DLL [--remove]   (WINEPREFIX set; DLL a Linux path)
set -euo pipefail
wine=$1 dll=$2
dll_path="Z:${dll//\//\\}"
key='HKLM\Software\Microsoft\WindowsRuntime\ActivatableClassId'
for class in Windows.Graphics.Printing.PrintManager Windows.Graphics.Printing.PrintPageRange \
  Windows.Graphics.Printing.StandardPrintTaskOptions \
  Windows.Graphics.Printing.OptionDetails.PrintTaskOptionDetails Windows.Foundation.PropertyValue; do
  if [[ ${3:-} == --remove ]]; then
    "$wine" reg delete "$key\\$class" /f >/dev/null 2>&1 || true
  else
    "$wine" reg add "$key\\$class" /v DllPath /t REG_SZ /d "$dll_path" /f >/dev/null
  fi
done
