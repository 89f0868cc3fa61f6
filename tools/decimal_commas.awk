# decimal_commas.awk — the closing lines of `make run` about answers that may hold a decimal
# comma: a comma between two digits, which the program reads as two numbers (3,14 as 3 and 14).
#
#   awk -v locations=N -f decimal_commas.awk ANSWERS
#
# Prints two lines for each location (1 to 7) whose answers hold such a comma after a whole
# number, naming the first one; nothing when none does. Only the first N locations are looked at (the ones the run got to;
# without N, all seven), so answers a run never read are not blamed.
#
# The answers are split into locations the way the program reads them: each location is one read
# of the y/n answer, then one read of two numbers (after an answer starting with n or N) or of
# three; a read starts on a new line, takes its values from as many lines as it needs (blank lines
# are passed over) and leaves the rest of its last line unread. Values are separated by blanks,
# tabs, commas and line ends; two commas in a row give an empty value, a slash ends the read,
# and "3*1.5" is three values, "2*" two empty ones; an empty y/n answer keeps the one before.

function next_line() {
  current_line++
  position = 1
  at_line_end = 0
  if (current_line > line_count) input_ended = 1
}

# A line end reads as a blank, as the program's reader takes it.
function next_char() {
  if (input_ended || at_line_end) {
    current = " "
    return
  }
  if (position > length(lines[current_line])) {
    at_line_end = 1
    current = " "
    return
  }
  current = substr(lines[current_line], position, 1)
  position++
}

function is_separator(c) {
  return c == " " || c == "\t" || c == "," || c == "/"
}

function skip_blanks() {
  while (!input_ended && (current == " " || current == "\t")) {
    if (at_line_end) next_line()
    if (input_ended) return
    next_char()
  }
}

# Takes the next item of the read in progress; returns its value ("" when empty).
function take_item(    value, digits, start, quote) {
  if (slashed) return ""
  if (repeats > 0) {
    repeats--
    return repeated
  }
  skip_blanks()
  if (current == ",") {
    next_char()
    skip_blanks()
  }
  if (input_ended) return ""
  if (current == "/") slashed = 1
  if (is_separator(current)) return ""
  if (current ~ /[0-9]/) {
    start = position
    digits = ""
    while (current ~ /[0-9]/) {
      digits = digits current
      next_char()
    }
    if (current == "*") {
      repeats = digits - 1
      next_char()
      if (is_separator(current)) {
        repeated = ""
        return ""
      }
    } else {
      position = start - 1
      at_line_end = 0
      next_char()
    }
  }
  value = ""
  if (current == "'" || current == "\"") {
    quote = current
    next_char()
    while (!input_ended && !at_line_end && current != quote) {
      value = value current
      next_char()
    }
    next_char()
  }
  while (!is_separator(current)) {
    value = value current
    next_char()
  }
  if (repeats > 0) repeated = value
  return value
}

function begin_read() {
  next_line()
  current = ","
  repeats = 0
  slashed = 0
}

# A comma with a whole number before it (no point, so 1.5,2 is a list) and digits after it, as
# the comma of 3,141301.
function decimal_comma(text,    at, found) {
  at = match(text, /(^|[^0-9.])[0-9]+,[0-9]+([^0-9.]|$)/)
  if (at == 0) return ""
  found = substr(text, RSTART, RLENGTH)
  sub(/^[^0-9]/, "", found)
  sub(/[^0-9]$/, "", found)
  return found
}

# Two lines of at most 80 columns: the numbers are shown when they are short enough.
function report(location, found,    left, right) {
  left = substr(found, 1, index(found, ",") - 1)
  right = substr(found, index(found, ",") + 1)
  if (length(left) > 6 || length(right) > 6) {
    printf "Location %d: a comma between digits may be a decimal comma. The program\n", location
    printf "  read it as two numbers: type a decimal point instead.\n"
    return
  }
  printf "Location %d: %s may be a decimal comma. The program read it as\n", location, found
  printf "  two numbers, %s and %s: type a decimal point instead, %s.%s\n", left, right, left,
    right
}

{
  sub(/\r$/, "")
  lines[NR] = $0
}

END {
  line_count = NR
  current_line = 0
  last = locations == "" ? 7 : locations + 0
  if (last > 7) last = 7
  for (location = 1; location <= last && current_line < line_count; location++) {
    first = current_line + 1
    begin_read()
    # An empty answer keeps the one before (none at first: three numbers follow).
    value = take_item()
    if (value != "") answer = substr(value, 1, 1)
    begin_read()
    take_item()
    take_item()
    if (answer != "n" && answer != "N") take_item()
    for (line = first; line <= current_line && line <= line_count; line++) {
      found = decimal_comma(lines[line])
      if (found != "") {
        report(location, found)
        break
      }
    }
  }
}
