#!/bin/sh
# Writes a manual page from a program's --help, so that the two always say the same.
#
#   help-to-man.sh OUTPUT PROGRAM NAME VERSION SUMMARY [COMMAND...]
#
# runs PROGRAM --help (and PROGRAM COMMAND --help for each COMMAND, each in a section of its own)
# and turns the text into roff: the usage lines become the synopsis, flush-left lines ending with a
# colon become headings, other flush-left text is filled into paragraphs, option and command tables
# become tagged paragraphs, and examples keep their layout. NAME is the page's name, SUMMARY its
# one-line description.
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
# help and .SS inside a command's section. Everything is filled to the reader's terminal: the usage
# becomes a synopsis with a hanging indent, and the rows of an indented table (an option or a
# command, two spaces, its description, continued on deeper lines) become tagged paragraphs. Other
# indented lines (examples) keep their layout. Spaces inside [...] do not break, so an optional
# part of a command line stays on one line.
convert() {
  awk -v heading="$1" -v synopsis_heading="$2" '
    function unbroken(text,    out, depth, k, c) {
      out = ""; depth = 0
      for (k = 1; k <= length(text); k++) {
        c = substr(text, k, 1)
        if (c == "[") depth++
        else if (c == "]" && depth > 0) depth--
        out = out ((c == " " && depth > 0) ? "\\ " : c)
      }
      return out
    }
    function indent_of(line) { match(line, /^ */); return RLENGTH }
    # Columns on the terminal: the escapes \- and \e each show as one character.
    function visible(text) { gsub(/\\[-e]/, "x", text); return length(text) }
    function flush_paragraph() { if (paragraph != "") { print ".PP"; print paragraph; paragraph = "" } }
    function flush_usage() {
      if (usage == "") return
      if (synopsis_heading != "") print synopsis_heading
      print ".PP"; print ".in +4n"; print ".ti -4n"; print unbroken(usage); print ".in"
      usage = ""
      if (synopsis_heading != "") print ".SH DESCRIPTION"
    }
    # The buffered block: its rows at the least indentation start entries; a deeper line continues
    # the entry above when it reaches that entry'"'"'s description column (or, for an entry with no
    # description on its own line, any deeper line).
    function flush_block(    base, k, line, at, rows, term, text, column, gap, literal, seen, table, cut) {
      if (lines == 0) return
      flush_paragraph()
      base = 1000
      for (k = 1; k <= lines; k++) if (indent_of(block[k]) < base) base = indent_of(block[k])
      rows = 0
      for (k = 1; k <= lines; k++) {
        line = block[k]; at = indent_of(line)
        if (rows > 0 && at > base && (column[rows] == 0 ? at > indent[rows] : at >= column[rows])) {
          sub(/^ +/, "", line)
          text[rows] = text[rows] == "" ? line : text[rows] " " line
          continue
        }
        rows++; indent[rows] = at; whole[rows] = line
        line = substr(line, at + 1)
        gap = match(line, /  +/)
        if (gap) {
          term[rows] = substr(line, 1, RSTART - 1); text[rows] = substr(line, RSTART + RLENGTH)
          column[rows] = at + visible(substr(line, 1, RSTART + RLENGTH - 1))
        } else {
          term[rows] = line; text[rows] = ""; column[rows] = 0
        }
      }
      # A term too long for the table'"'"'s column runs into its description with one space between.
      for (k = 1; k <= rows; k++) if (column[k] > 0) seen[column[k]]++
      table = 0
      for (at in seen) if (table == 0 || seen[at] > seen[table]) table = at + 0
      delete seen
      for (k = 1; k <= rows && table > 0; k++) {
        if (column[k] > 0 || text[k] == "") continue
        for (cut = 1; cut < length(term[k]) && indent[k] + visible(substr(term[k], 1, cut)) < table; cut++) {}
        if (substr(term[k], cut, 1) == " ") {
          text[k] = substr(term[k], cut + 1) " " text[k]; term[k] = substr(term[k], 1, cut - 1)
        }
      }
      literal = 0
      for (k = 1; k <= rows; k++) {
        if (text[k] == "") {
          if (!literal) { print ".PP"; print ".nf"; literal = 1 }
          print whole[k]
          continue
        }
        if (literal) { print ".fi"; literal = 0 }
        print ".TP"; print unbroken(term[k]); print text[k]
      }
      if (literal) print ".fi"
      lines = 0
    }
    NR == 1 && /^Usage: / { sub(/^Usage: /, ""); usage = $0; in_usage = 1; next }
    in_usage && /^ / { sub(/^ +/, ""); usage = usage " " $0; next }
    in_usage { flush_usage(); in_usage = 0 }
    /^$/ { flush_paragraph(); flush_block(); next }
    /^[A-Z][A-Za-z ]*:$/ {
      flush_paragraph(); flush_block()
      sub(/:$/, "")
      print heading " " (heading == ".SH" ? toupper($0) : $0); next
    }
    /^ / { flush_paragraph(); block[++lines] = $0; next }
    { flush_block(); paragraph = paragraph == "" ? $0 : paragraph "\n" $0 }
    END { if (in_usage) flush_usage(); flush_paragraph(); flush_block() }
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
