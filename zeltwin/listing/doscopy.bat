#!/bin/sh
# Copies a listing or report file to a printer port.
#   doscopy.bat FILE PORT
# PORT is a device or file path (/dev/usb/lp0, /dev/lp0) or the name of a
# print queue (printed with the CUPS client's lp). The program deletes FILE
# a few seconds after starting this, so the copy is made at once. When the
# copy fails, the reason is written to FILE.err: the program then tells the
# user and keeps FILE.
file="$1"
port="$2"
fail() {
  printf '%s\n' "$1" > "$file.err"
  echo "doscopy.bat: $1" >&2
  exit 1
}
[ -n "$file" ] || { echo "doscopy.bat: no file to copy" >&2; exit 1; }
[ -f "$file" ] || fail "$file does not exist"
[ -n "$port" ] || fail "no printer port given"
case "$port" in
  /*) out=$(cat -- "$file" 2>&1 > "$port") || fail "$out" ;;
  *)
    command -v lp > /dev/null 2>&1 || fail "lp: not found (the CUPS client is not installed)"
    out=$(lp -d "$port" -- "$file" 2>&1) || fail "$out"
    ;;
esac
