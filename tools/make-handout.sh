#!/usr/bin/env bash
# make-handout.sh — the student handout, docs/handout.md, as BUILD/handout.html (one page that
# holds its pictures) and as BUILD/handout.pdf, printed from that page by headless chromium.
#
#   make-handout.sh BUILD
set -euo pipefail

build=$1
here=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$build"
build=$(cd "$build" && pwd)

# The system's python3 has Debian's Markdown parser; another python3 first on PATH may not.
python=python3
python3 -c 'import markdown_it' 2>/dev/null || python=/usr/bin/python3
"$python" "$here/tools/make_handout.py" "$here/docs/handout.md" "$build/handout.html"

# A profile of its own, removed afterwards, so that printing never touches the user's browser.
profile=$(mktemp -d "${TMPDIR:-/tmp}/handout-chromium.XXXXXX")
trap 'rm -rf "$profile"' EXIT
# chromium's sandbox refuses to start as root.
sandbox=()
[ "$(id -u)" -ne 0 ] || sandbox=(--no-sandbox)
chromium --headless "${sandbox[@]}" --disable-gpu --user-data-dir="$profile" \
  --no-pdf-header-footer --print-to-pdf="$build/handout.pdf" "file://$build/handout.html" \
  >"$profile/chromium.log" 2>&1 || { cat "$profile/chromium.log" >&2; exit 1; }
[ -s "$build/handout.pdf" ] || { echo "make-handout.sh: chromium printed no PDF" >&2; exit 1; }
echo "$build/handout.html"
echo "$build/handout.pdf"
