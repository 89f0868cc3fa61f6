#!/usr/bin/env bash
# install_test.sh — installs survey into a scratch prefix, builds and unpacks its Debian package,
# and lints the manual page; each mode runs the real program as a user would.
#
#   install_test.sh prefix|package|manpage SOURCE_DIR BUILD_DIR VERSION [STATIC]
#
# VERSION is the Debian package's version; STATIC, when not empty, says survey is linked
# statically, so its package needs no shared library.
set -euo pipefail

mode=$1 source_dir=$2 build_dir=$3 version=$4 static_program=${5:-}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/survey-install-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
expect_file() { [ -f "$1" ] || fail "missing $1"; }
expect_same() { cmp -s "$1" "$2" || fail "$2 differs from $1"; }

# The five records of one location answered "n" then "1.125 2.375", trailing blanks cut off,
# each with its full length. The last digits of y follow the last bits of the exponential, so y
# and 30*y are matched on their leading digits only (a record ending in "*" is a prefix).
expected_records() {
  local n=$1
  printf '22 Location           %2d:\n' "$n"
  printf '28 x:     1.12500000000000\n'
  printf '28 y:    0.30111977674*\n'
  printf '39 Go     33.7500000000000      miles East\n'
  printf '40 Go     9.0335933022*\n'
}

# Runs an installed program from an unrelated directory with a private temporary directory and
# the answers given as printf arguments; leaves stdout, the exit status and the coordinate file
# in $scratch.
run_installed() {
  local program=$1 path=$2
  shift 2
  mkdir -p "$scratch/cwd" "$scratch/tmp"
  rm -f "$scratch/tmp/coords.dat"
  printf "$@" >"$scratch/input"
  status=0
  (cd "$scratch/cwd" && env -i PATH="$path" TMPDIR="$scratch/tmp" "$program" \
    <"$scratch/input" >"$scratch/stdout") || status=$?
}

# A bad number after "y": the report's wording depends on whether coord.err is reachable.
check_bad_answer_report() {
  local bin=$1
  run_installed "$bin/survey" "$bin" 'y\nabc\n'
  [ "$status" -eq 4 ] || fail "bad answer: exit status $status, expected 4"
  grep -q '^Cannot open error file\|^Incompatible error file\|^Missing error text' \
    "$scratch/stdout" && fail "coord.err in PATH was not used: $(tr -d '\r' <"$scratch/stdout")"
  # The report is broken into lines of at most 79 characters, each break keeping its blank.
  tr -d '\r\n' <"$scratch/stdout" | grep -qF ', FILE=STDIN, UNIT=*' ||
    fail "the report does not name the console input: $(tr -d '\r' <"$scratch/stdout")"
  [ -f "$scratch/tmp/coords.dat" ] && [ ! -s "$scratch/tmp/coords.dat" ] ||
    fail "the coordinate file is not there and empty after a failure in the first location"

  # The same run with PATH leading nowhere falls back to the one-line report.
  run_installed "$bin/survey" /nonexistent 'y\nabc\n'
  [ "$status" -eq 4 ] || fail "bad answer without coord.err: exit status $status, expected 4"
  grep -qF 'Cannot open error file "COORD.ERR", error # 113.' "$scratch/stdout" ||
    fail "fallback report missing: $(tr -d '\r' <"$scratch/stdout")"
}

# A document compressed the Debian way (gzip -9n): the same text, and a header without the file's
# name or time stamp.
expect_compressed_copy() {
  local source=$1 compressed=$2
  [ -f "$compressed" ] || { fail "missing $compressed"; return; }
  gzip -dc "$compressed" | cmp -s "$source" - || fail "$compressed is not a copy of $source"
  [ "$(od -An -tx1 -j3 -N5 "$compressed" | tr -d ' ')" = 0000000000 ] ||
    fail "$compressed keeps a file name or a time stamp in its header"
  [ "$(od -An -tx1 -j8 -N1 "$compressed" | tr -d ' ')" = 02 ] ||
    fail "$compressed is not compressed at the best level"
}

check_documents_installed() {
  local root=$1 page
  expect_file "$root/bin/coord.err"
  for page in "$source_dir"/docs/*.[1-9]; do
    expect_compressed_copy "$page" "$root/share/man/man${page##*.}/$(basename "$page").gz"
  done
  [ -f "$root/share/man/man1/survey.1" ] && fail "an uncompressed manual page is installed"
  expect_same "$source_dir/README.md" "$root/share/doc/survey/README.md"
  expect_same "$source_dir/packaging/copyright" "$root/share/doc/survey/copyright"
  expect_compressed_copy "$source_dir/packaging/changelog" \
    "$root/share/doc/survey/changelog.Debian.gz"
}

require_install_rules() {
  if [ ! -f "$source_dir/cmake/Install.cmake" ]; then
    echo "SKIP: this tree has no install rules for the program (cmake/Install.cmake)"
    exit 77
  fi
}

test_prefix() {
  require_install_rules
  local prefix="$scratch/prefix"
  cmake --install "$build_dir" --prefix "$prefix" >"$scratch/install.log"
  [ -x "$prefix/bin/survey" ] || fail "missing executable $prefix/bin/survey"
  check_documents_installed "$prefix"
  check_bad_answer_report "$prefix/bin"
  check_readme_install_list "$prefix"
}

# README.md lists the installed files in the block after "<!-- checked: installed files -->".
check_readme_install_list() {
  local listed installed
  listed=$(awk '/^<!-- checked: installed files -->$/ { block = 1; next }
    block && /^```/ { if (++fences == 2) exit; next }
    fences == 1 { print }' "$source_dir/README.md" | sort)
  installed=$(cd "$1" && find . -type f -printf '%P\n' | sort)
  [ -n "$listed" ] || fail "README.md lists no installed files"
  [ "$listed" = "$installed" ] ||
    fail "README.md lists the installed files as"$'\n'"$listed"$'\n'"but the install has"$'\n'"$installed"
}

check_complete_run() {
  local bin=$1
  run_installed "$bin/survey" "$bin" 'n\n1.125 2.375\n%.0s' 1 2 3 4 5 6 7
  [ "$status" -eq 0 ] || fail "complete run: exit status $status: $(tr -d '\r' <"$scratch/stdout")"
  local coords="$scratch/tmp/coords.dat"
  [ -f "$coords" ] || { fail "no coordinate file after a complete run"; return; }
  [ "$(wc -l <"$coords")" -eq 35 ] || fail "coordinate file has $(wc -l <"$coords") lines, not 35"
  [ "$(grep -c $'\r$' "$coords")" -eq 35 ] || fail "not every coordinate line ends in CR LF"
  [ "$(tail -c 2 "$coords" | od -An -tx1 | tr -d ' ')" = 0d0a ] ||
    fail "the coordinate file does not end with CR LF"
  local n i record length expected line
  for n in 1 2 3 4 5 6 7; do
    i=$((5 * n - 5))
    while IFS= read -r record; do
      i=$((i + 1))
      length=${record%% *} expected=${record#* }
      line=$(sed -n "${i}p" "$coords" | tr -d '\r')
      [ ${#line} -eq "$length" ] || fail "record $i has ${#line} characters, expected $length"
      line=$(sed 's/ *$//' <<<"$line")
      if [[ "$expected" == *'*' ]]; then
        [[ "$line" == "${expected%'*'}"* ]] || fail "record $i: '$line', expected '$expected'"
      else
        [ "$line" = "$expected" ] || fail "record $i: '$line', expected '$expected'"
      fi
    done < <(expected_records "$n")
  done
  grep -qF 'Coordinates written to C:\temp\coords.dat' "$scratch/stdout" ||
    fail "final message missing from the console output"
}

test_package() {
  require_install_rules
  local pkgdir="$scratch/pkg" root="$scratch/root"
  cpack --config "$build_dir/CPackConfig.cmake" -G DEB -B "$pkgdir" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log" >&2; fail "cpack failed"; exit 1; }
  local debs=("$pkgdir"/survey_*.deb)
  [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { fail "no single survey_*.deb in $pkgdir"; exit 1; }
  local deb=${debs[0]}
  [ "$(dpkg-deb -f "$deb" Package)" = survey ] || fail "package name is not survey"
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version is not $version"
  [ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "package has no maintainer"
  [ -n "$(dpkg-deb -f "$deb" Section)" ] || fail "package has no section"
  dpkg-deb -x "$deb" "$root"
  [ -x "$root/usr/bin/survey" ] || fail "missing executable usr/bin/survey in the package"
  [ -x "$root/usr/bin/survey-map" ] || fail "missing executable usr/bin/survey-map in the package"
  [ -f "$root/usr/share/man/man1/survey-map.1.gz" ] || fail "missing survey-map's manual page"
  local programs=(survey survey-map)
  # survey-check is built wherever zlib is, as on every machine the tests run on.
  if [ -x "$build_dir/survey-check" ]; then
    programs+=(survey-check)
    [ -x "$root/usr/bin/survey-check" ] || fail "missing executable usr/bin/survey-check in the package"
    [ -f "$root/usr/share/man/man1/survey-check.1.gz" ] || fail "missing survey-check's manual page"
    "$root/usr/bin/survey-check" --version | grep -qF "survey-check $(dpkg-deb -f "$deb" Version | cut -d- -f1)" ||
      fail "the packaged survey-check does not give its version"
  fi
  if [ -n "$static_program" ]; then
    local program
    for program in "${programs[@]}"; do
      readelf -d "$root/usr/bin/$program" | grep -q NEEDED &&
        fail "the packaged $program needs shared libraries: $(readelf -d "$root/usr/bin/$program")"
    done
    [ -z "$(dpkg-deb -f "$deb" Depends)" ] ||
      fail "the package depends on $(dpkg-deb -f "$deb" Depends)"
  fi
  check_documents_installed "$root/usr"
  head -n 1 "$source_dir/packaging/changelog" | grep -qF "survey ($version)" ||
    fail "the changelog's latest entry is not for $version: $(head -n 1 "$source_dir/packaging/changelog")"
  check_complete_run "$root/usr/bin"
  # Every finding counts, overrides aside: those carry their reasons in the package.
  lintian --fail-on error,warning --tag-display-limit 0 "$deb" >"$scratch/lintian.log" 2>&1 ||
    fail "lintian: $(cat "$scratch/lintian.log")"
  if grep -E '^[EW]: ' "$scratch/lintian.log"; then fail "lintian errors or warnings"; fi
}

test_manpage() {
  local page="$source_dir/docs/survey.1"
  if command -v groff >/dev/null; then
    groff -man -ww -z "$page" >"$scratch/lint" 2>&1 || fail "groff failed on the manual page"
  elif command -v mandoc >/dev/null; then
    mandoc -T lint -W warning "$page" >"$scratch/lint" 2>&1 || true
  else
    fail "neither groff nor mandoc is installed"
  fi
  [ -s "$scratch/lint" ] && fail "manual page warnings: $(cat "$scratch/lint")"
  if command -v man >/dev/null; then
    MANWIDTH=80 man -l "$page" 2>"$scratch/man.err" >/dev/null || fail "man -l failed"
    [ -s "$scratch/man.err" ] && fail "man -l warnings: $(cat "$scratch/man.err")"
  fi
  command -v groff >/dev/null || return 0

  # The page shows the dialogue byte for byte and the worked example's records.
  LC_ALL=C groff -man -Tascii -P-cbou -rLL=200n "$page" 2>/dev/null >"$scratch/page.txt"
  local text
  while IFS= read -r text; do
    grep -qF -- "$text" "$scratch/page.txt" || fail "manual page lacks: $text"
  done <<'TEXTS'
Does this root have roots on both sides of it? (y/n)
Enter the root, and the root value next to it:
Enter a root x, the root on the left, and the root on the right:
The value of x0 is:
and the value of x1 is:
The value for x0 is:
The value for x1 is:
Writing coordinate set  1... Complete!
Coordinates written to C:\temp\coords.dat
Program completed
Press Enter to Continue.
Cannot open error file "COORD.ERR", error # 113.
TEXTS
  local section
  for section in NAME SYNOPSIS DESCRIPTION 'EXIT STATUS' ENVIRONMENT FILES EXAMPLES NOTES; do
    grep -q "^$section\$" "$scratch/page.txt" || fail "manual page lacks the section $section"
  done
  expected_records 1 | cut -d' ' -f2- | sed 's/[*]$//' >"$scratch/expected"
  while IFS= read -r text; do
    grep -qF -- "$text" "$scratch/page.txt" || fail "manual page example lacks: $text"
    grep -qF -- "$text" "$source_dir/README.md" || fail "README example lacks: $text"
  done <"$scratch/expected"
}

case $mode in
  prefix) test_prefix ;;
  package) test_package ;;
  manpage) test_manpage ;;
  *) echo "unknown mode $mode" >&2; exit 2 ;;
esac
[ "$failures" -eq 0 ] || exit 1
echo "PASS: $mode"
