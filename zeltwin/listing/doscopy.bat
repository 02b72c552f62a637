#!/bin/sh
# Copies a listing or report file to a printer port.
#   doscopy.bat FILE PORT
# PORT is a device or file path (/dev/usb/lp0, /dev/lp0) or the name of a
# print queue. The program deletes FILE a few seconds after starting this,
# so the copy is made at once.
file="$1"
port="$2"
[ -n "$file" ] && [ -f "$file" ] || { echo "doscopy.bat: no file to copy" >&2; exit 1; }
[ -n "$port" ] || { echo "doscopy.bat: no port given" >&2; exit 1; }
case "$port" in
  /*) cat -- "$file" > "$port" ;;
  *)  lp -d "$port" -- "$file" ;;
esac
