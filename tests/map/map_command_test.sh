#!/usr/bin/env bash
# map_command_test.sh — survey-map run as a process on real files: the reviewed maps of the golden
# files (seven locations, a real session with the far root, a run that ended early) byte for
# byte, well-formed SVG that renders to a picture that is not blank, malformed files with their
# one-line message and exit status 2 and no picture left, outputs that are never destroyed, and
# the plot of f kept in docs/ as the tool draws it today.
#
#   map_command_test.sh SURVEY_MAP SOURCE_DIR
set -uo pipefail

map=$1 source_dir=$2
here="$source_dir/tests/map"
golden_coords="$source_dir/tests/e2e/golden/seven_locations.coords"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/survey-map-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
# The default input is the survey's own file in TMPDIR: never the real /tmp/coords.dat.
export TMPDIR="$scratch/tmp"
mkdir -p "$TMPDIR"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The unprivileged user the cases of another user run as.
AS_USER="setpriv --reuid 65534 --regid 65534 --clear-groups"

# Puts a copy of the tool and the seven-location file in the directory for the user 65534, and
# says whether that user can read them there. Running the tool is no proof: setpriv may execute it
# through directories the user cannot pass, such as a TMPDIR that only its owner may enter, where
# the tool then cannot open a file.
user_copy_reachable() {
  local user=$1
  mkdir -p "$user" && cp "$map" "$user/map" && cp "$golden_coords" "$user/coords.dat"
  chmod 755 "$scratch" "$user" "$user/map" && chmod 644 "$user/coords.dat"
  $AS_USER cat "$user/coords.dat" >/dev/null 2>&1
}

# Runs survey-map in $scratch/out with the given arguments; leaves status, stdout and stderr.
run_map() {
  rm -rf "$scratch/out"
  mkdir -p "$scratch/out"
  status=0
  (cd "$scratch/out" && "$map" "$@" >"$scratch/stdout" 2>"$scratch/stderr" </dev/null) || status=$?
}

# Well-formed, and rendered to a PNG with enough pixels that are not the white background.
check_picture() {
  local svg=$1 least_ink=$2
  xmllint --noout "$svg" 2>"$scratch/xmllint" || fail "$svg is not well-formed: $(cat "$scratch/xmllint")"
  rsvg-convert "$svg" -o "$scratch/picture.png" || fail "rsvg-convert failed on $svg"
  local ink
  ink=$(python3 "$here/png_ink.py" "$scratch/picture.png") || fail "cannot read the PNG of $svg"
  [ "${ink:-0}" -ge "$least_ink" ] || fail "$svg renders almost blank: $ink pixels of ink"
}

test_golden_map() {
  run_map "$golden_coords" --output map.svg
  [ "$status" -eq 0 ] || fail "golden: exit status $status: $(cat "$scratch/stderr")"
  [ "$(cat "$scratch/stderr")" = "survey-map: wrote the map to \"$(cd "$scratch/out" && pwd -P)/map.svg\"" ] ||
    fail "golden: a message other than the one line on what was written: $(cat "$scratch/stderr")"
  cmp -s "$here/golden/seven_locations.svg" "$scratch/out/map.svg" ||
    fail "the map of the seven-location file differs from tests/map/golden/seven_locations.svg"
  check_picture "$scratch/out/map.svg" 20000
  cp "$scratch/out/map.svg" "$scratch/crlf.svg"

  # Two real sessions: one with the far root 54.3656, one that ended after three locations.
  local session
  for session in outlier_session early_end_session; do
    run_map "$here/golden/$session.coords" --output map.svg
    [ "$status" -eq 0 ] || fail "$session: exit status $status: $(cat "$scratch/stderr")"
    cmp -s "$here/golden/$session.svg" "$scratch/out/map.svg" ||
      fail "the map of $session.coords differs from tests/map/golden/$session.svg"
    check_picture "$scratch/out/map.svg" 20000
  done

  # The same records with LF line ends draw the same map.
  tr -d '\r' <"$golden_coords" >"$scratch/lf.dat"
  run_map "$scratch/lf.dat" --output map.svg
  cmp -s "$scratch/crlf.svg" "$scratch/out/map.svg" || fail "LF line ends draw another map"
}

# Runs survey-map with the arguments after the first four and checks what it says on standard
# error: nothing when said is "", else exactly the line "survey-map: wrote the <said>", in which
# OUT stands for the directory it ran in (as the system resolves it). The file named third
# (relative to that directory), when one is, must then hold the picture the fourth holds.
check_said() {
  local row=$1 said=$2 file=$3 picture=$4
  shift 4
  run_map "$@"
  local out
  out=$(cd "$scratch/out" && pwd -P)
  said=${said//OUT/$out}
  if [ -z "$said" ]; then
    [ "$status" -eq 0 ] && [ ! -s "$scratch/stderr" ] ||
      fail "$row: status $status, said \"$(cat "$scratch/stderr")\", expected nothing"
  else
    [ "$status" -eq 0 ] && [ "$(cat "$scratch/stderr")" = "survey-map: wrote the $said" ] ||
      fail "$row: status $status, said \"$(cat "$scratch/stderr")\", expected \"survey-map: wrote the $said\""
  fi
  [ -z "$file" ] || (cd "$scratch/out" && cmp -s "$picture" "$file") ||
    fail "$row: $file does not hold the picture"
}

# The tool says what it wrote and where, unless it wrote to standard output or was told to be
# quiet; the place is an absolute name, its control characters shown as "?".
test_says_what_was_written() {
  head -n 15 "$golden_coords" >"$TMPDIR/coords.dat"
  local seven="$here/golden/seven_locations.svg" three="$scratch/three.svg" f="$scratch/f.svg"
  "$map" "$TMPDIR/coords.dat" -o - >"$three" && "$map" --function -o - >"$f" ||
    fail "the pictures to compare with cannot be drawn"
  local nl=$'\n'
  check_said "a relative name" 'map to "OUT/map.svg"' map.svg "$seven" "$golden_coords" -o map.svg
  check_said "a name below ./" 'map to "OUT/m.svg"' m.svg "$seven" "$golden_coords" -o .//./m.svg
  check_said "an absolute name" "map to \"$scratch/abs.svg\"" "$scratch/abs.svg" "$seven" \
    "$golden_coords" -o "$scratch/abs.svg"
  check_said "the default input and output" 'map to "OUT/coords.svg"' coords.svg "$three"
  check_said "the plot of f" 'plot of f to "OUT/function.svg"' function.svg "$f" --function
  check_said "a name with a newline" 'map to "OUT/a?b.svg"' "a${nl}b.svg" "$seven" \
    "$golden_coords" -o "a${nl}b.svg"
  check_said "--quiet" "" map.svg "$seven" "$golden_coords" -o map.svg --quiet
  check_said "-q" "" function.svg "$f" --function -q
  check_said "standard output as -" "" "" "" "$golden_coords" -o -
  check_said "standard output as /dev/stdout" "" "" "" "$golden_coords" -o /dev/stdout
}

# The default input is $TMPDIR/coords.dat and the default output coords.svg.
test_defaults_and_early_end() {
  head -n 15 "$golden_coords" >"$TMPDIR/coords.dat"
  run_map
  [ "$status" -eq 0 ] || fail "defaults: exit status $status: $(cat "$scratch/stderr")"
  [ -f "$scratch/out/coords.svg" ] || fail "defaults: no coords.svg written"
  grep -q 'The file ends after location 3 of 7' "$scratch/out/coords.svg" ||
    fail "a file of three locations has no note on its early end"
  check_picture "$scratch/out/coords.svg" 10000
  : >"$TMPDIR/coords.dat"
  run_map
  [ "$status" -eq 0 ] || fail "an empty file: exit status $status"
  grep -q 'The file holds no location' "$scratch/out/coords.svg" || fail "an empty file has no note"
}

# One case per line: name | records (printf format) | message after "FILE, line " | .
malformed_cases() {
  local cr='\r'
  local loc1='Location            1:\r\nx:     1.12500000000000     \r\ny:    0.301119776741499     \r\nGo     33.7500000000000      miles East\r\nGo     9.03359330224496      miles North\r\n'
  cat <<CASES
misspelt first record|Locatoin           1:\r\n|1: expected "Location" and the location number
second location numbered 3|${loc1}${loc1//Location            1/Location            3}|6: location 3 where location 2 was expected
x is not a number|${loc1/1.125/1.1x5}|2: the x value "1.1x500000000000" is neither a number nor asterisks
y record cut short|${loc1/0.301119776741499     /0.3011}|3: expected "y: " and a 25-column y value
direction against the sign of x|${loc1/miles East/miles West}|4: the walk goes West but x calls for East
distance is not a number|${loc1/9.03359330224496/9.0335933022449-}|5: the distance "9.0335933022449-" is neither a number nor asterisks
file ends inside a location|Location            1:\r\nx:     1.12500000000000     \r\n|3: the file ends inside location 1: its y record is missing
stray carriage return|${loc1/33.75/33${cr}75}|4: a carriage return in the middle of the line
CASES
}

test_malformed_files() {
  local name records message
  while IFS='|' read -r name records message; do
    printf "$records" >"$scratch/bad.dat"
    run_map "$scratch/bad.dat" --output bad.svg
    [ "$status" -eq 2 ] || fail "$name: exit status $status, expected 2"
    local expected="survey-map: \"$scratch/bad.dat\", line $message"
    [ "$(head -c ${#expected} "$scratch/stderr")" = "$expected" ] ||
      fail "$name: message \"$(cat "$scratch/stderr")\", expected it to begin \"$expected\""
    [ "$(wc -l <"$scratch/stderr")" -eq 1 ] || fail "$name: the message is not one line"
    [ -z "$(ls -A "$scratch/out")" ] || fail "$name: left $(ls -A "$scratch/out")"
  done < <(malformed_cases)
  # An eighth location and a file that is no coordinate file at all.
  { cat "$golden_coords"; head -n 5 "$golden_coords"; } >"$scratch/bad.dat"
  run_map "$scratch/bad.dat" --output bad.svg
  [ "$status" -eq 2 ] && grep -q ', line 36: text after the seventh location' "$scratch/stderr" ||
    fail "an eighth location: status $status, $(cat "$scratch/stderr")"
  run_map "$map" --output bad.svg
  [ "$status" -eq 2 ] && [[ $(cat "$scratch/stderr") == "survey-map: \"$map\", line 1: "* ]] ||
    fail "a binary file: status $status, $(cat "$scratch/stderr")"
}

test_usage_and_io_errors() {
  local args
  for args in "--from 1" "--function --from 2 --to 1" "--function --from nan" \
    "--function --from -1e308 --to 1e308" "--nonsense" "a b"; do
    run_map $args
    [ "$status" -eq 2 ] || fail "usage \"$args\": exit status $status, expected 2"
    [ -s "$scratch/stderr" ] || fail "usage \"$args\": no message"
  done
  run_map "$scratch/none.dat"
  [ "$status" -eq 1 ] && grep -qxF "survey-map: cannot read \"$scratch/none.dat\": No such file or directory" "$scratch/stderr" ||
    fail "a missing file: status $status, $(cat "$scratch/stderr")"
  run_map "$golden_coords" --output "$scratch/no/such/dir/map.svg"
  [ "$status" -eq 1 ] && grep -q "cannot write" "$scratch/stderr" ||
    fail "an unwritable output: status $status, $(cat "$scratch/stderr")"
  run_map --help
  [ "$status" -eq 0 ] && grep -q -- '--output' "$scratch/stdout" || fail "--help: status $status"
  run_map --version
  [ "$status" -eq 0 ] && grep -q '^survey-map [0-9]' "$scratch/stdout" || fail "--version: status $status"
}

# The manual page lints clean and describes every option the command knows.
test_manual_page() {
  local page="$source_dir/docs/survey-map.1" option
  groff -man -ww -z "$page" >"$scratch/lint" 2>&1 || fail "groff failed on survey-map.1"
  [ -s "$scratch/lint" ] && fail "survey-map.1 warnings: $(cat "$scratch/lint")"
  run_map --help
  # Each option heads an entry of its own: a line of bold text that holds it, as in ".B \-\-to".
  for option in $(grep -oE -- '--[a-z]+(-[a-z]+)*' "$scratch/stdout" | sort -u); do
    grep -qE "^\.BI? (.* )?${option//-/\\\\-}( |\$)" "$page" ||
      fail "survey-map.1 does not describe $option"
  done
}

test_function_plot() {
  run_map --function "$golden_coords" --output f.svg
  [ "$status" -eq 0 ] || fail "--function: exit status $status: $(cat "$scratch/stderr")"
  check_picture "$scratch/out/f.svg" 20000
  # Roots too close to tell apart share a marker and a label.
  local root
  for root in -3.0000 "-1.6136, -1.6132" -1.2686 1.2686 "3.1413, 3.1418"; do
    grep -q ">$root</text>" "$scratch/out/f.svg" || fail "--function: root $root not labelled"
  done
  grep -q 'Real roots outside the plotted range: 54.3656' "$scratch/out/f.svg" ||
    fail "--function: no note on the root outside the range"
  grep -q '>4, 6</text>' "$scratch/out/f.svg" || fail "--function: locations 4 and 6 not marked"
  # The pictures in the documents are the ones the tool draws today.
  run_map --function "$source_dir/docs/student-coords.dat" --output function.svg
  cmp -s "$source_dir/docs/function.svg" "$scratch/out/function.svg" ||
    fail "docs/function.svg is not what survey-map --function draws from docs/student-coords.dat"
  run_map --function --without-roots --output handout-function.svg
  cmp -s "$source_dir/docs/handout-function.svg" "$scratch/out/handout-function.svg" ||
    fail "docs/handout-function.svg is not what survey-map --function --without-roots draws"
  run_map "$source_dir/docs/student-coords.dat" --output student-map.svg
  cmp -s "$source_dir/docs/student-map.svg" "$scratch/out/student-map.svg" ||
    fail "docs/student-map.svg is not what survey-map draws from docs/student-coords.dat"
}

# --name puts the student's name in the title of both pictures, whatever its bytes: the SVG stays
# well-formed and the markup is escaped; a name of blanks only, like no name, gives the golden map.
test_student_name() {
  local name
  name=$(printf 'Ada <Lovelace> & "Co" \001\377\300\200')
  run_map "$golden_coords" --name "$name" --output map.svg
  [ "$status" -eq 0 ] || fail "--name: exit status $status: $(cat "$scratch/stderr")"
  check_picture "$scratch/out/map.svg" 20000
  grep -q '<text class="title" [^>]*>Map of the survey by Ada &lt;Lovelace&gt; &amp; &quot;Co&quot; ' \
    "$scratch/out/map.svg" || fail "--name: the map's title does not name the student"
  run_map --function "$golden_coords" --name=-Ada --output f.svg
  [ "$status" -eq 0 ] && grep -q '>The target function f and its real roots, surveyed by -Ada</text>' \
    "$scratch/out/f.svg" || fail "--function --name=-Ada: status $status, the title does not name the student"
  run_map "$golden_coords" --name "$(printf ' \t ')" --output map.svg
  [ "$status" -eq 0 ] && cmp -s "$here/golden/seven_locations.svg" "$scratch/out/map.svg" ||
    fail "--name of blanks: status $status, the map differs from the golden map"
  # A name far too long for the title: cut short inside the picture.
  run_map "$golden_coords" --name "$(printf 'Wolfgang Amadeus %.0s' $(seq 2000))" --output map.svg
  [ "$status" -eq 0 ] && grep -q '<text class="title" [^>]*>Map of the survey by Wolfgang Amadeus .*…</text>' \
    "$scratch/out/map.svg" || fail "a long --name: status $status, the title is not cut short"
}

# Writing never destroys: not the input under any name, not a device, FIFO or link, and a write
# that fails leaves one line, exit status 1 and no temporary file.
test_output_is_input() {
  local name output
  cp "$golden_coords" "$scratch/in.dat"
  ln "$scratch/in.dat" "$scratch/hard.dat"
  ln -s "$scratch/in.dat" "$scratch/soft.dat"
  for name in "same name:$scratch/in.dat" "another name:$scratch/../$(basename "$scratch")/in.dat" \
    "hard link:$scratch/hard.dat" "symbolic link:$scratch/soft.dat"; do
    output=${name#*:}
    run_map "$scratch/in.dat" --output "$output"
    [ "$status" -eq 2 ] && grep -q '^survey-map: the output .* is the coordinate file' "$scratch/stderr" ||
      fail "output is input (${name%%:*}): status $status, $(cat "$scratch/stderr")"
    cmp -s "$golden_coords" "$scratch/in.dat" || fail "output is input (${name%%:*}): input changed"
    [ -L "$scratch/soft.dat" ] || fail "output is input (${name%%:*}): the link was replaced"
  done
  # Standard output appended to the input.
  status=0
  "$map" "$scratch/in.dat" -o - >>"$scratch/in.dat" 2>"$scratch/stderr" </dev/null || status=$?
  [ "$status" -eq 2 ] && cmp -s "$golden_coords" "$scratch/in.dat" ||
    fail "output is input (standard output): status $status, input changed or not refused"
}

test_output_kinds() {
  # "-" is standard output: the picture, and no file named "-".
  run_map "$golden_coords" -o -
  [ "$status" -eq 0 ] && cmp -s "$here/golden/seven_locations.svg" "$scratch/stdout" ||
    fail "-o -: status $status, the picture is not on standard output"
  [ -e "$scratch/out/-" ] && fail "-o -: wrote a file named -"
  # A FIFO stays a FIFO and its reader gets the picture.
  mkfifo "$scratch/fifo"
  timeout 60 cat "$scratch/fifo" >"$scratch/from-fifo.svg" &
  local reader=$!
  run_map "$golden_coords" -o "$scratch/fifo"
  wait "$reader"
  [ "$status" -eq 0 ] && [ -p "$scratch/fifo" ] && cmp -s "$here/golden/seven_locations.svg" "$scratch/from-fifo.svg" ||
    fail "-o FIFO: status $status, $(cat "$scratch/stderr")"
  # A link to a regular file stays a link; the file it names gets the picture.
  echo "an older picture" >"$scratch/target.svg"
  ln -sf "$scratch/target.svg" "$scratch/link.svg"
  run_map "$golden_coords" -o "$scratch/link.svg"
  [ "$status" -eq 0 ] && [ -L "$scratch/link.svg" ] && cmp -s "$here/golden/seven_locations.svg" "$scratch/target.svg" ||
    fail "-o link: status $status, the link was replaced or its file not written"
}

# Under a file-size limit the write fails with a report instead of the signal killing the tool.
test_file_size_limit() {
  status=0
  (cd "$scratch/out" && ulimit -f 4 && exec env --default-signal=XFSZ "$map" "$golden_coords" \
    -o big.svg >"$scratch/stdout" 2>"$scratch/stderr" </dev/null) || status=$?
  [ "$status" -eq 1 ] && grep -qx 'survey-map: cannot write "big.svg": File too large' "$scratch/stderr" &&
    [ "$(wc -l <"$scratch/stderr")" -eq 1 ] || fail "file-size limit: status $status, $(cat "$scratch/stderr")"
  [ -z "$(ls -A "$scratch/out")" ] || fail "file-size limit: left $(ls -A "$scratch/out")"
}

# Without TMPDIR the default input is the user's own file below /tmp, where survey writes it, and
# never a /tmp/coords.dat another user left. Run as another user with a /tmp of its own (a
# directory of the test's bind-mounted in a private mount namespace), so the machine's /tmp is
# never read. Skipped with a note where root, unshare or setpriv is missing.
test_default_input_without_tmpdir() {
  if [ "$(id -u)" -ne 0 ] || ! unshare -m true 2>/dev/null || ! command -v setpriv >/dev/null; then
    echo "note: the default input without TMPDIR not tried (needs root, unshare -m and setpriv)" >&2
    return
  fi
  local shared="$scratch/shared" user=61001
  mkdir -p "$shared/bin" "$shared/survey-$user"
  cp "$map" "$shared/bin/map"
  cp "$golden_coords" "$shared/survey-$user/coords.dat"
  head -n 5 "$golden_coords" >"$shared/coords.dat"
  chown -R "$user:$user" "$shared/survey-$user"
  chmod 1777 "$shared" && chmod 755 "$shared/bin" "$shared/bin/map" && chmod 700 "$shared/survey-$user"
  "$map" "$golden_coords" -o "$scratch/expected.svg" || { fail "default input: no map to compare"; return; }
  status=0
  env -u TMPDIR unshare -m --propagation private sh -c '
    mount --bind "$1" /tmp || exit 90
    cd / && exec setpriv --reuid "$2" --regid "$2" --clear-groups /tmp/bin/map -o -
  ' default-input "$shared" "$user" >"$scratch/default.svg" 2>"$scratch/default.err" || status=$?
  [ "$status" -eq 0 ] || { fail "default input without TMPDIR: status $status: $(cat "$scratch/default.err")"; return; }
  cmp -s "$scratch/expected.svg" "$scratch/default.svg" ||
    fail "default input without TMPDIR: not the map of the user's own coords.dat"
}

# The device outputs run as root in a private mount namespace with a tmpfs over its /dev, which
# holds only null, full and the stdout link: a tool that replaced them would break the machine's
# own /dev otherwise. Skipped with a note where root or unshare is missing.
test_device_outputs() {
  if [ "$(id -u)" -ne 0 ] || ! unshare -m true 2>/dev/null; then
    echo "note: device outputs not tried (needs root and unshare -m)" >&2
    return
  fi
  status=0
  unshare -m --propagation private bash -c '
    set -u
    map=$1 coords=$2
    mount -t tmpfs private-dev /dev || exit 90
    mknod /dev/null c 1 3 && mknod /dev/full c 1 7 && ln -s /proc/self/fd/1 /dev/stdout || exit 91
    "$map" "$coords" -o /dev/null 2>/dev/full.err; echo "null $? $(stat -c %F /dev/null)"
    "$map" "$coords" -o /dev/full 2>/dev/full.err; echo "full $? $(stat -c %F /dev/full) $(cat /dev/full.err)"
    "$map" "$coords" -o /dev/stdout 2>/dev/stdout.err | cat >/dev/piped.svg
    echo "stdout $(stat -c %F /dev/stdout) $(md5sum </dev/piped.svg | cut -c1-32)"
    # An ordinary user, who may not write in /dev, writes through /dev/stdout into a pipe that
    # another user (here root) made, as under sudo -u: the pipe cannot be opened again.
    mkdir /dev/user && cp "$map" /dev/user/map && cp "$coords" /dev/user/coords.dat || exit 92
    chmod 755 /dev /dev/user /dev/user/map && chmod 644 /dev/user/coords.dat || exit 93
    setpriv --reuid 65534 --regid 65534 --clear-groups /dev/user/map /dev/user/coords.dat \
      -o /dev/stdout 2>/dev/user/stdout.err | cat >/dev/user/piped.svg
    echo "user ${PIPESTATUS[0]} $(md5sum </dev/user/piped.svg | cut -c1-32) $(cat /dev/user/stdout.err)"
    echo "left $(ls -A /dev | grep -v -e "^null$" -e "^full" -e "^stdout" -e "^piped.svg$" -e "^user$" | wc -l)"
  ' device-test "$map" "$golden_coords" >"$scratch/devices.out" 2>&1 || status=$?
  [ "$status" -eq 0 ] || { fail "device outputs: the namespace failed ($status): $(cat "$scratch/devices.out")"; return; }
  grep -qx 'null 0 character special file' "$scratch/devices.out" ||
    fail "-o /dev/null: $(grep '^null' "$scratch/devices.out")"
  grep -qx 'full 1 character special file survey-map: cannot write "/dev/full": No space left on device' \
    "$scratch/devices.out" || fail "-o /dev/full: $(grep '^full' "$scratch/devices.out")"
  grep -qx "stdout symbolic link $(md5sum <"$here/golden/seven_locations.svg" | cut -c1-32)" \
    "$scratch/devices.out" || fail "-o /dev/stdout into a pipe: $(grep '^stdout' "$scratch/devices.out")"
  grep -qx "user 0 $(md5sum <"$here/golden/seven_locations.svg" | cut -c1-32) " "$scratch/devices.out" ||
    fail "-o /dev/stdout into a pipe, as an ordinary user: $(grep '^user' "$scratch/devices.out")"
  grep -qx 'left 0' "$scratch/devices.out" || fail "device outputs left a temporary file"
}

# An output named by a descriptor of the tool (/dev/stdout, /dev/fd/N, /proc/self/fd/N, however
# spelt or linked to), or a name of the very file standard output appends to, is written through
# that descriptor: a file opened for appending keeps what it held, its inode and its other names.
# Written to standard output, the tool says nothing of where it wrote.
test_descriptor_outputs() {
  ln -sfn /dev/stdout "$scratch/to-stdout"
  ln -sfn /dev/fd/3 "$scratch/to-fd-3"
  local name fd
  while IFS='|' read -r name fd; do
    name=${name//SCRATCH/$scratch}
    rm -f "$scratch/log.txt" "$scratch/log-link.txt"
    echo "an earlier line" >"$scratch/log.txt"
    ln "$scratch/log.txt" "$scratch/log-link.txt"
    local before
    before=$(stat -c %i "$scratch/log.txt")
    status=0
    if [ "$fd" = 1 ]; then
      "$map" "$golden_coords" -o "$name" >>"$scratch/log.txt" 2>"$scratch/stderr" </dev/null || status=$?
      [ -s "$scratch/stderr" ] && fail "-o $name as standard output: said $(cat "$scratch/stderr")"
    else
      "$map" "$golden_coords" -o "$name" 3>>"$scratch/log.txt" >"$scratch/stdout" 2>"$scratch/stderr" \
        </dev/null || status=$?
    fi
    { echo "an earlier line"; cat "$here/golden/seven_locations.svg"; } >"$scratch/expected"
    [ "$status" -eq 0 ] && cmp -s "$scratch/expected" "$scratch/log.txt" &&
      [ "$(stat -c %i:%h "$scratch/log.txt")" = "$before:2" ] ||
      fail "-o $name onto a file opened for appending: status $status, $(stat -c 'inode %i, %h links' \
"$scratch/log.txt"), $(head -c 40 "$scratch/log.txt") $(cat "$scratch/stderr")"
  done <<'ROWS'
/dev/stdout|1
/dev/fd/3|3
/proc/self/fd/3|3
/dev//stdout|1
/proc/thread-self/fd/1|1
SCRATCH/to-stdout|1
SCRATCH/to-fd-3|3
SCRATCH/log.txt|1
SCRATCH/log-link.txt|1
ROWS
  # A descriptor that is not open is a failure of its own, not a file of that name.
  run_map "$golden_coords" -o /dev/fd/7
  [ "$status" -eq 1 ] && grep -qx 'survey-map: cannot write "/dev/fd/7": Bad file descriptor' "$scratch/stderr" ||
    fail "-o /dev/fd/7, not open: status $status, $(cat "$scratch/stderr")"
}

# The closed reader of standard output: one line and status 1, whether it is named "-" or
# /dev/stdout. The pipe's reader is gone before the tool starts: a FIFO opened for reading and
# writing (so the writer's open does not wait) whose reading end is then closed.
test_broken_pipe() {
  local name said
  for name in "-:standard output" '/dev/stdout:"/dev/stdout"'; do
    said=${name#*:}
    rm -f "$scratch/pipe"
    mkfifo "$scratch/pipe"
    exec 4<>"$scratch/pipe" 5>"$scratch/pipe"
    exec 4<&-
    status=0
    env --default-signal=PIPE "$map" "$golden_coords" -o "${name%%:*}" >&5 2>"$scratch/stderr" \
      </dev/null || status=$?
    exec 5>&-
    [ "$status" -eq 1 ] && [ "$(cat "$scratch/stderr")" = "survey-map: cannot write $said: Broken pipe" ] ||
      fail "-o ${name%%:*} into a pipe without a reader: status $status, \"$(cat "$scratch/stderr")\""
  done
}

# Names at the edges: an empty one is a usage error; a name as long as a file name may be has a
# temporary file beside it that fits too; a replaced file keeps its permissions, also through a
# link, and a new one gets the usual ones.
test_odd_names() {
  run_map "$golden_coords" -o ''
  [ "$status" -eq 2 ] && [ "$(wc -l <"$scratch/stderr")" -eq 1 ] && grep -q '^survey-map: ' "$scratch/stderr" &&
    [ -z "$(ls -A "$scratch/out")" ] || fail "-o '': status $status, $(cat "$scratch/stderr"), left $(ls -A "$scratch/out")"
  local long
  long=$(printf 'm%.0s' $(seq 246)).svg
  run_map "$golden_coords" -o "$long"
  [ "$status" -eq 0 ] && cmp -s "$here/golden/seven_locations.svg" "$scratch/out/$long" &&
    [ "$(ls -A "$scratch/out" | wc -l)" -eq 1 ] ||
    fail "a 250-character output name: status $status, $(cat "$scratch/stderr")"

  local row mode made expected
  while IFS='|' read -r row mode made expected; do
    rm -rf "$scratch/modes" && mkdir "$scratch/modes"
    case $made in
      file) echo "older" >"$scratch/modes/m.svg" && chmod "$mode" "$scratch/modes/m.svg" ;;
      link) echo "older" >"$scratch/modes/target.svg" && chmod "$mode" "$scratch/modes/target.svg" &&
        ln -s target.svg "$scratch/modes/m.svg" ;;
      none) ;;
    esac
    status=0
    (umask 022 && exec "$map" "$golden_coords" -o "$scratch/modes/m.svg" 2>"$scratch/stderr" </dev/null) ||
      status=$?
    [ "$status" -eq 0 ] && cmp -s "$here/golden/seven_locations.svg" "$scratch/modes/m.svg" &&
      [ "$(stat -L -c %a "$scratch/modes/m.svg")" = "$expected" ] ||
      fail "$row: status $status, mode $(stat -L -c %a "$scratch/modes/m.svg"), expected $expected"
  done <<'ROWS'
a replaced file of mode 600|600|file|600
a replaced file of mode 640|640|file|640
the file a link names, of mode 600|600|link|600
a new file under umask 022||none|644
ROWS
}

# A replaced picture keeps who may use it: its group (also in a set-group-ID directory of another
# group), its ACL, and, replaced by root, its owner. A group the user may not give the file is
# given nothing (its bits, or its entry in the ACL, cleared), so no one may read the new picture
# who could not read the old one. Each row prepares the older file $f in the directory $d, then
# the tool replaces it as root, as the user 65534, or as that user with the supplementary group
# 4702. The ACL (getfacl shows the mode too) must be the old one, with the owning group's entry
# emptied when the group is not kept. Needs root; the rows with ACLs need a file system with
# them, the user's rows a TMPDIR that user may pass through.
test_rights_of_a_replaced_file() {
  if [ "$(id -u)" -ne 0 ] || ! command -v setpriv >/dev/null; then
    echo "note: rights of a replaced file not tried (needs root and setpriv)" >&2
    return
  fi
  local user="$scratch/rights-user" users=yes acls=yes
  if ! user_copy_reachable "$user"; then
    users=no
    echo "note: rights of a file replaced by another user not tried (the user 65534 cannot pass" \
      "through a directory above $scratch)" >&2
  fi
  : >"$scratch/acl-probe"
  if ! setfacl -m u:65534:r "$scratch/acl-probe" 2>/dev/null; then
    acls=no
    echo "note: ACLs of a replaced file not tried (the file system under $scratch has none)" >&2
  fi
  local row runner setup owner kept d="$scratch/rights" f="$scratch/rights/m.svg"
  while IFS='|' read -r row runner setup owner kept; do
    [ "$runner" = root ] || [ "$users" = yes ] || continue
    [[ $setup != *setfacl* ]] || [ "$acls" = yes ] || continue
    rm -rf "$d" && mkdir "$d" && echo "an older picture" >"$f" && chmod 755 "$d" && eval "$setup" ||
      { fail "$row: cannot prepare the file"; continue; }
    local before expected
    before=$(getfacl -cnp "$f" 2>/dev/null)
    expected=$before
    [ "$kept" = kept ] || expected=$(sed 's/^group::.*/group::---/' <<<"$before")
    status=0
    case $runner in
      root) "$map" "$golden_coords" -o "$f" </dev/null 2>"$scratch/stderr" || status=$? ;;
      user) $AS_USER "$user/map" "$user/coords.dat" -o "$f" </dev/null 2>"$scratch/stderr" || status=$? ;;
      member) setpriv --reuid 65534 --regid 65534 --groups 4702 "$user/map" "$user/coords.dat" -o "$f" \
        </dev/null 2>"$scratch/stderr" || status=$? ;;
    esac
    [ "$status" -eq 0 ] && cmp -s "$here/golden/seven_locations.svg" "$f" && [ "$(ls -A "$d")" = m.svg ] ||
      fail "$row: status $status, $(cat "$scratch/stderr"), the directory holds $(ls -A "$d" | tr '\n' ' ')"
    [ "$(stat -c %u:%g "$f")" = "$owner" ] ||
      fail "$row: owner and group $(stat -c %u:%g "$f"), expected $owner"
    [ "$(getfacl -cnp "$f" 2>/dev/null)" = "$expected" ] ||
      fail "$row: access $(getfacl -cnp "$f" 2>/dev/null | tr '\n' ' '), expected $(tr '\n' ' ' <<<"$expected")"
  done <<'ROWS'
a file of another group in a set-group-ID directory|root|chgrp 4701 $d && chmod 2775 $d && chgrp 4702 $f && chmod 640 $f|0:4702|kept
a file of another group in a plain directory|root|chgrp 4702 $f && chmod 640 $f|0:4702|kept
a file with an ACL entry for another user|root|chmod 600 $f && setfacl -m u:65534:r,g:4703:rw $f|0:0|kept
another user's file, replaced by root|root|chown 65534:4702 $f && chmod 604 $f|65534:4702|kept
a file of a group the user is in, in a set-group-ID directory|member|chown 65534 $d $f && chgrp 4701 $d && chmod 2775 $d && chgrp 4702 $f && chmod 640 $f|65534:4702|kept
a file of a group the user is not in|user|chown 65534 $d $f && chgrp 4702 $f && chmod 664 $f|65534:65534|not kept
a file of a group the user is not in, in a set-group-ID directory|user|chown 65534 $d $f && chgrp 4701 $d && chmod 2775 $d && chgrp 4702 $f && chmod 640 $f|65534:4701|not kept
a file of a group the user is not in, with an ACL|user|chown 65534 $d $f && chgrp 4702 $f && chmod 640 $f && setfacl -m g:4703:r $f|65534:65534|not kept
ROWS
}

# Killed by a signal while it writes (Ctrl-C, Ctrl-\, SIGTERM, SIGHUP, the user signals, a
# timer), the tool removes its temporary file and dies by the same signal: the signal is sent as
# the temporary file takes the older picture's mode, just before the picture is written (strace
# injects it there, not at the first write: a sanitizer's run-time writes before main), so the
# temporary file surely exists. An older
# picture is left as it was. SIGPIPE the tool ignores (a reader gone is a failed write it reports):
# the picture is written whole.
test_signals_while_writing() {
  if ! strace -f -qq -o /dev/null -e trace=write -e inject=write:signal=TERM:when=1 true 2>/dev/null; then
    echo "note: signals while writing not tried (needs strace and the right to trace a child)" >&2
    return
  fi
  local signal number outcome expected
  while IFS='|' read -r signal number outcome; do
    rm -rf "$scratch/out" && mkdir "$scratch/out"
    echo "an older picture" >"$scratch/out/m.svg"
    status=0
    # (The shell's own line about a child ended by a signal is not wanted here; nor a core file.)
    # (The leak check of a sanitizer build cannot run under strace.)
    { (cd "$scratch/out" && ulimit -c 0 && exec env --default-signal="$signal" \
      ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" strace -f -qq \
      -o "$scratch/trace" -e trace=openat,fchmod,write -e inject=fchmod:signal="$signal":when=1 "$map" \
      "$golden_coords" -o m.svg </dev/null) || status=$?; } 2>/dev/null
    grep -q '^[0-9]* *openat(.*"m\.svg\.[[:alnum:]]\{6\}", O_WRONLY|O_CREAT|O_EXCL' "$scratch/trace" ||
      fail "SIG$signal while writing: no temporary file was made before the signal"
    case $outcome in
      ended) expected=$((128 + number)) ;;
      ignored) expected=0 ;;
    esac
    [ "$status" -eq "$expected" ] && [ "$(ls -A "$scratch/out")" = m.svg ] ||
      fail "SIG$signal while writing: status $status, expected $expected, left $(ls -A "$scratch/out" | tr '\n' ' ')"
    if [ "$outcome" = ended ]; then
      [ "$(cat "$scratch/out/m.svg")" = "an older picture" ] || fail "SIG$signal while writing: the older picture changed"
    else
      cmp -s "$here/golden/seven_locations.svg" "$scratch/out/m.svg" || fail "SIG$signal while writing: no whole picture"
    fi
  done <<'ROWS'
INT|2|ended
QUIT|3|ended
TERM|15|ended
HUP|1|ended
USR1|10|ended
ALRM|14|ended
PIPE|13|ignored
ROWS
}

# Another user's symbolic link or FIFO at the output's name in a shared sticky directory (writable
# by all, or by its group) is refused before anything is written: one line, status 1, the file
# the link names and the FIFO as they were. The victim is the unprivileged user 65534, the trap
# root's; skipped with a note where the test cannot switch users.
test_traps_in_a_shared_directory() {
  if [ "$(id -u)" -ne 0 ] || ! command -v setpriv >/dev/null; then
    echo "note: traps in a shared directory not tried (needs root and setpriv to run as another user)" >&2
    return
  fi
  local user="$scratch/user" as_user=$AS_USER
  if ! user_copy_reachable "$user"; then
    echo "note: traps in a shared directory not tried (the user 65534 cannot pass through a" \
      "directory above $scratch)" >&2
    return
  fi
  local row mode trap
  while IFS='|' read -r row mode trap; do
    local place="$scratch/shared"
    local own="$user/home/own.svg"
    rm -rf "$place" "$user/home" && mkdir "$place" "$user/home" && chgrp 65534 "$place" &&
      chmod "$mode" "$place" && chown 65534 "$user/home"
    echo "the user's own file" >"$own" && chown 65534 "$own" && chmod 600 "$own"
    case $trap in
      link) ln -s "$own" "$place/m.svg" ;;
      fifo) mkfifo -m 666 "$place/m.svg" ;;
    esac
    status=0
    timeout 30 $as_user "$user/map" "$user/coords.dat" -o "$place/m.svg" >/dev/null 2>"$scratch/stderr" \
      </dev/null || status=$?
    [ "$status" -eq 1 ] && [ "$(wc -l <"$scratch/stderr")" -eq 1 ] &&
      [[ $(cat "$scratch/stderr") == "survey-map: cannot write \"$place/m.svg\": "* ]] ||
      fail "$row: status $status, \"$(cat "$scratch/stderr")\""
    [ "$(cat "$own")" = "the user's own file" ] && [ "$(stat -c %a "$own")" = 600 ] &&
      [ "$(ls -A "$user/home")" = own.svg ] ||
      fail "$row: the user's own file became $(stat -c %a "$own"): $(head -c 40 "$own")"
    [ "$(ls -A "$place")" = m.svg ] && { [ -L "$place/m.svg" ] || [ -p "$place/m.svg" ]; } ||
      fail "$row: the directory holds $(ls -A "$place" | tr '\n' ' ')"
  done <<'ROWS'
another user's symbolic link in a sticky directory of mode 1777|1777|link
another user's FIFO in a sticky directory of mode 1777|1777|fifo
another member's symbolic link in a sticky directory of the group, mode 1770|1770|link
another member's FIFO in a sticky directory of the group, mode 1770|1770|fifo
ROWS
}

# A name in a message is quoted, and a newline in it (or any control character) is shown as "?":
# every message stays one line, also the option parser's about a word of the command line.
test_names_in_messages() {
  local nl=$'\n'
  local odd="$scratch/odd${nl}names"
  mkdir -p "$odd"
  printf 'Locatoin 1:\r\n' >"$odd/bad${nl}file.dat"
  cp "$golden_coords" "$odd/in${nl}put.dat"
  local shown="$scratch/odd?names" row status_expected message
  while IFS='|' read -r row status_expected message; do
    message=${message//SHOWN/$shown}
    case $row in
      "a missing input") run_map "$odd/no${nl}such.dat" ;;
      "a malformed input") run_map "$odd/bad${nl}file.dat" -o m.svg ;;
      "an output in a missing directory") run_map "$golden_coords" -o "$odd/no${nl}dir/m.svg" ;;
      "an output that is the input") run_map "$odd/in${nl}put.dat" -o "$odd/in${nl}put.dat" ;;
      "a word the parser does not expect") run_map "$golden_coords" "one${nl}two" ;;
    esac
    [ "$status" -eq "$status_expected" ] && [ "$(wc -l <"$scratch/stderr")" -eq 1 ] &&
      [[ $(cat "$scratch/stderr") == "survey-map: $message"* ]] ||
      fail "$row: status $status, \"$(cat "$scratch/stderr")\", expected \"survey-map: $message...\""
  done <<'ROWS'
a missing input|1|cannot read "SHOWN/no?such.dat": No such file or directory
a malformed input|2|"SHOWN/bad?file.dat", line 1: expected "Location"
an output in a missing directory|1|cannot write "SHOWN/no?dir/m.svg": No such file or directory
an output that is the input|2|the output "SHOWN/in?put.dat" is the coordinate file "SHOWN/in?put.dat"; name another output
a word the parser does not expect|2|The following argument was not expected: one?two
ROWS
}

# Every error line, the option parser's too, starts with the tool's name; --help fits 80 columns.
test_conventions() {
  local args
  for args in "--bogus" "a b" "--from 1" "--function --from x" "-o"; do
    run_map $args
    [ "$status" -eq 2 ] && [ "$(wc -l <"$scratch/stderr")" -eq 1 ] && grep -q '^survey-map: ' "$scratch/stderr" ||
      fail "usage \"$args\": status $status, \"$(cat "$scratch/stderr")\""
  done
  run_map --help
  [ "$(awk 'length($0) > 80' "$scratch/stdout" | wc -l)" -eq 0 ] ||
    fail "--help has lines over 80 columns: $(awk 'length($0) > 80' "$scratch/stdout")"
}

test_golden_map
test_says_what_was_written
test_defaults_and_early_end
test_output_is_input
test_output_kinds
test_file_size_limit
test_device_outputs
test_default_input_without_tmpdir
test_descriptor_outputs
test_broken_pipe
test_odd_names
test_rights_of_a_replaced_file
test_signals_while_writing
test_traps_in_a_shared_directory
test_conventions
test_names_in_messages
test_malformed_files
test_usage_and_io_errors
test_manual_page
test_function_plot
test_student_name
[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "all survey-map command checks passed"
