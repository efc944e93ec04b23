#!/bin/sh
# Writes a manual page from a program's --help, so that the two always say the same.
#
#   help-to-man.sh OUTPUT PROGRAM NAME VERSION SUMMARY [COMMAND...]
#
# runs PROGRAM --help (and PROGRAM COMMAND --help for each COMMAND, each in a section of its own)
# and turns the text into roff: the usage lines become the synopsis, flush-left lines ending with a
# colon become headings, other flush-left text is filled into paragraphs, and indented blocks (option
# tables, examples) keep their layout. NAME is the page's name, SUMMARY its one-line description.
set -eu
[ $# -ge 5 ] || { echo "usage: help-to-man.sh OUTPUT PROGRAM NAME VERSION SUMMARY [COMMAND...]" >&2; exit 2; }
output=$1 program=$2 name=$3 version=$4 summary=$5
shift 5

# Text to roff: backslashes escaped first, minus signs kept as minus signs (so options can be
# searched and copied), control characters at the start of a line defused.
escape() {
  sed -e 's/\\/\\e/g' -e 's/-/\\-/g' -e "s/^\\([.']\\)/\\\\\\&\\1/"
}

# One help text on standard input to roff on standard output. heading is .SH for the page's own
# help and .SS inside a command's section.
convert() {
  awk -v heading="$1" -v synopsis_heading="$2" '
    function flush_paragraph() { if (paragraph != "") { print ".PP"; print paragraph; paragraph = "" } }
    function open_block() { if (!in_block) { flush_paragraph(); print ".PP"; print ".nf"; in_block = 1 } }
    function close_block() { if (in_block) { print ".fi"; in_block = 0 } }
    NR == 1 && /^Usage: / {
      sub(/^Usage: /, "")
      if (synopsis_heading != "") print synopsis_heading
      print ".nf"; print $0; in_usage = 1; next
    }
    in_usage && /^ / { sub(/^ +/, "        "); print; next }
    in_usage { print ".fi"; in_usage = 0; if (synopsis_heading != "") print ".SH DESCRIPTION" }
    /^$/ { flush_paragraph(); close_block(); next }
    /^[A-Z][A-Za-z ]*:$/ {
      flush_paragraph(); close_block()
      sub(/:$/, "")
      print heading " " (heading == ".SH" ? toupper($0) : $0); next
    }
    /^ / { open_block(); print; next }
    { close_block(); paragraph = paragraph == "" ? $0 : paragraph "\n" $0 }
    END { flush_paragraph(); close_block(); if (in_usage) print ".fi" }
  '
}

text=$(mktemp)
page=$(mktemp)
trap 'rm -f "$text" "$page"' EXIT

upper=$(printf '%s' "$name" | tr '[:lower:]' '[:upper:]')
{
  printf '.TH %s 1 "" "Skyloom %s" "User Commands"\n' "$(printf '%s' "$upper" | escape)" "$version"
  # Left-adjusted and unhyphenated: option names and paths stay whole.
  printf '.nh\n.ad l\n'
  printf '.SH NAME\n%s \\- %s\n' "$(printf '%s' "$name" | escape)" "$(printf '%s' "$summary" | escape)"
  "$program" --help >"$text"
  escape <"$text" | convert .SH .SH\ SYNOPSIS
  for command in "$@"; do
    printf '.SH "%s %s"\n' "$(printf '%s' "$upper" | escape)" "$(printf '%s' "$command" | tr '[:lower:]' '[:upper:]')"
    "$program" "$command" --help >"$text"
    escape <"$text" | convert .SS ""
  done
} >"$page"
mv "$page" "$output"
