#!/usr/bin/env bash
# Installs the built programs twice into program folders on a temporary
# HOME, as scripts/run does, and checks the folder, the menu entry and the
# icons, and that everything the user made in the folder survives the
# second install.
set -uo pipefail
source_dir=$1
build_dir=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

export HOME="$tmp/home"
unset XDG_DATA_HOME
mkdir -p "$HOME"
entry="$HOME/.local/share/applications/zelt-claims.desktop"
icons="$HOME/.local/share/icons/hicolor/64x64/apps"

install_into() {  # $1: program folder, or empty for the default
  if [[ -n "$1" ]]; then
    ZELT_PROGRAM_FOLDER="$1" BUILD_DIR="$build_dir" "$source_dir/scripts/install-program-folder"
  else
    (unset ZELT_PROGRAM_FOLDER; BUILD_DIR="$build_dir" "$source_dir/scripts/install-program-folder")
  fi
}

# The desktop entry's own check where the validator is installed (always
# under CI: scripts/test installs it), and the keys the menu needs.
check_entry() {
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$entry" || fail "desktop-file-validate rejects $entry"
  elif [[ -n "${CI:-}" && "${CI}" != "false" && "${CI}" != "0" ]]; then
    fail "desktop-file-validate is not installed (package desktop-file-utils)"
  fi
  grep -qx '\[Desktop Entry\]' "$entry" || fail "no [Desktop Entry] group"
  grep -qx 'Type=Application' "$entry" || fail "no Type=Application"
  grep -qx 'Name=Zelt claims' "$entry" || fail "menu name is not 'Zelt claims'"
  grep -qx 'Icon=zelt-claims' "$entry" || fail "no icon named"
  # The window's class as Qt gives it (the application name), so the
  # desktop groups the running window under this entry.
  grep -qx 'StartupWMClass=ZeltWin' "$entry" || fail "no StartupWMClass=ZeltWin"
}

check_folder() {  # $1: program folder
  for program in ZeltWin qddata qdecp flatextract doscopy.bat; do
    [[ -x "$1/$program" ]] || fail "$program missing or not executable in $1"
  done
  # qddata's message boxes on a desktop.
  [[ -f "$1/qddata-boxes.so" ]] || fail "qddata-boxes.so missing in $1"
}

# 1. Default folder ~/Zelt.
install_into "" >"$tmp/out1" 2>&1 || { cat "$tmp/out1"; fail "install into ~/Zelt"; }
folder="$HOME/Zelt"
check_folder "$folder"
check_entry
grep -qxF "Exec=\"$folder/ZeltWin\" SHOW" "$entry" || fail "Exec does not start ZeltWin SHOW in $folder: $(grep ^Exec= "$entry")"
grep -qxF "Path=$folder" "$entry" || fail "Path is not $folder: $(grep ^Path= "$entry")"
[[ -s "$icons/zelt-claims.png" && -s "$icons/zelt-qdecp.png" ]] || fail "icons missing in $icons"
grep -qF "Program folder: $folder" "$tmp/out1" || fail "the folder is not named: $(cat "$tmp/out1")"

# 2. What the practice made there survives a rebuild and a second install.
printf 'settings' >"$folder/Zelt.cfg"
mkdir -p "$folder/Reports" && printf 'report' >"$folder/Reports/ABCR"
printf '#!/bin/sh\n# our printer\n' >"$folder/doscopy.bat"
touch -d '2000-01-01' "$folder/qddata"
install_into "" >"$tmp/out2" 2>&1 || { cat "$tmp/out2"; fail "second install"; }
[[ "$(cat "$folder/Zelt.cfg")" == settings ]] || fail "Zelt.cfg changed by the second install"
[[ "$(cat "$folder/Reports/ABCR")" == report ]] || fail "a report changed by the second install"
grep -q 'our printer' "$folder/doscopy.bat" || fail "the practice's doscopy.bat was replaced"
cmp -s "$folder/qddata" "$build_dir/bin/qddata" || fail "qddata was not brought up to date"

# 2b. A doscopy.bat that is still one the suite shipped earlier (it wrote no
#     .err note of a failed copy) is brought up to date.
cat >"$folder/doscopy.bat" <<'OLD'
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
OLD
install_into "" >"$tmp/out2b" 2>&1 || { cat "$tmp/out2b"; fail "install over an earlier doscopy.bat"; }
cmp -s "$folder/doscopy.bat" "$source_dir/zeltwin/listing/doscopy.bat" ||
  fail "an earlier shipped doscopy.bat was not brought up to date"
[[ -x "$folder/doscopy.bat" ]] || fail "the updated doscopy.bat is not executable"

# 3. A folder named by ZELT_PROGRAM_FOLDER, with characters the desktop
#    entry must escape.
odd="$tmp/Office \$HOME \"front\" 100%"
install_into "$odd" >"$tmp/out3" 2>&1 || { cat "$tmp/out3"; fail "install into $odd"; }
check_folder "$odd"
check_entry
grep -qxF 'Exec="'"$tmp"'/Office \\$HOME \\"front\\" 100%%/ZeltWin" SHOW' "$entry" \
  || fail "Exec not escaped: $(grep ^Exec= "$entry")"

# 4. A folder that cannot be made is refused with a message.
printf 'x' >"$tmp/plainfile"
if install_into "$tmp/plainfile/Zelt" >"$tmp/out4" 2>&1; then
  fail "install into a folder under a file succeeded"
fi
grep -q "cannot be created or written" "$tmp/out4" || fail "no message for an unusable folder: $(cat "$tmp/out4")"

if ((failures > 0)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "program folder install: all checks passed"
