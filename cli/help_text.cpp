/*
 * Supplies the words the command-line tool prints about itself: its help pages, its version line
 * and the hint after a usage error. The pages are raw string literals, stored just as the terminal
 * shows them, and HelpText picks one by command and converts it from UTF-8. HelpHint builds its
 * line from a small table of command names instead. An absent command selects the general form in
 * both functions. Nothing here keeps state, so the functions can be called in any order.
 */
#include "cli/help_text.h"

namespace skyloom::cli {
namespace {

// The text starts right after the opening parenthesis, so no blank line comes first, and the line
// end before the closing one ends the last line. In a raw literal a backslash or a quote needs no
// escape, but a closing parenthesis directly followed by a double quote would end the text early.
// That holds for the three pages below too. This page also serves as the fallback in HelpText, so
// it has to make sense without a command.
const char kOverview[] = R"(Usage: skyloom-cli COMMAND [OPTIONS] ARGUMENTS...

Turns pictures into .BTG background files, checks background files and draws them, with the
same picture loading, sampling and file writing as the Skyloom desktop program.

Commands:
  convert PICTURE... [-o OUT | -d DIR] [OPTIONS]   convert pictures into .BTG files
  inspect FILE.BTG... [--trace | --json]            check background files and summarise them
  render FILE.BTG... [-o PICTURE | -d DIR] [--wireframe] [--scale N | --size PIXELS]
                                                    draw background files as PNG or SVG pictures

  skyloom-cli COMMAND --help    the options of a command
  skyloom-cli --version         the version

Exit status:
  0  everything asked for was done
  1  a picture, file or output failed; each failure is named on standard error
  2  wrong usage; nothing was done
  130, 143  convert stopped by Ctrl-C or SIGTERM
)";

// The status words and key names in the Report paragraph are those that StatusName and ReportLine
// write in cli/convert_report.cpp, so a change to one must be made in the other. In the share rule
// the remainder runs from 0 to N - 1, and the added 1 brings it to the range of K: with N = 4, the
// digits 0000000a are 10, which leaves 2 and gives share 3. In the example of a stopped run the
// two counts add up to the whole, 41 + 159 = 200.
const char kConvert[] = R"(Usage: skyloom-cli convert PICTURE... [-o OUT | -d DIR] [-j N] [-q | -v] [-n]
                           [--files-from LIST [-0]] [--shard K/N] [--report FILE]
                           [--fit stretch|crop|pad] [--trace-samples FILE] [--trace-file FILE]

Does for each picture what the desktop program does for Load Image, Create Background and Save
Background, without a window: the picture is stretched to 640 x 480, sampled on the 36 x 37 grid,
triangulated without its all-black triangles and saved as a .BTG file, byte for byte the file the
program saves for it.

PICTURE is a picture file in any format the program loads (told by its content, not its name),
a folder, or - for standard input. A folder is converted with all its subfolders: every file
whose suffix names a picture format (.jpg, .png, .bmp, .gif, ...), hidden ones left out. The
other files are left out too, and counted in the summary.

Options:
  -o, --output OUT         the output of the one picture; - writes it to standard output
  -d, --directory DIR      write the NAME.BTG files into DIR, made when missing; the pictures
                           of a folder keep their subfolders under DIR
  -j, --jobs N             convert N pictures at a time (1 to 256; default: one per core)
  -q, --quiet              no progress bar and no summary: only the failures
  -v, --verbose            a line for each picture instead of the bar: its format and size,
                           the time it took, its output and the output's length; and the files
                           left out
  -n, --no-clobber         keep an output that exists; its picture is reported as skipped and
                           counted apart in the summary
      --fit HOW            how a picture of other proportions than 4:3 fills the 640 x 480 area:
                           stretch (the default, as the program does), crop (its middle at its
                           own proportions fills the area) or pad (the whole of it at its own
                           proportions over black: the bars become holes in the mesh)
      --trace-samples FILE write the sampling trace of the one conversion to FILE, one line
                           per line of the program's hidden list List1 (- for standard output)
      --trace-file FILE    the same for the file trace, the list List2
      --files-from LIST    convert the pictures (or folders) named in the file LIST too, one a
                           line; - reads the list from standard input
  -0, --null               the names in LIST end with a NUL byte instead of a line end, as
                           find -print0 writes them, so that they may hold any character
      --shard K/N          convert only the K-th of N shares of the pictures (K from 1 to N)
      --report FILE        write one JSON line per picture to FILE (- for standard output)
  -h, --help               this help

Output names: the picture's name without its last suffix, then .BTG, beside the picture
(photos/beach.jpg gives photos/beach.BTG) or in DIR with -d (DIR/beach.BTG; a folder's
photos/2023/beach.jpg gives DIR/2023/beach.BTG). An existing file of that name is replaced,
unless -n is given.
Pictures that would share an output (beach.jpg and beach.png) are all left out and reported;
convert them one by one with -o. A picture named twice is converted once.

Lists: the names in LIST are taken as they stand, spaces and all, relative ones from the current
folder (not the list's); empty lines are passed over. With -d a relative name keeps its folders
under DIR (photos/2023/beach.jpg gives DIR/photos/2023/beach.BTG); an absolute name, or one that
climbs above the current folder with .., gives DIR/beach.BTG, as an argument does.

Shares: N workers given the same pictures, each with its own K from 1 to N, convert every picture
exactly once between them without a coordinator, whatever order each is given the list in. A
picture's share is fixed by its output's path under DIR (2023/beach.BTG), or without -d by its
output's path as it stands: the first 8 hex digits of that text's SHA-256 (UTF-8), taken as a
number, modulo N, plus 1. Pictures that would share an output so fall in the same share.

Report: each line is a JSON object with "input", "output", "status" (converted, failed,
skipped, not_converted or left_out), "reason", "bytes" (the output's length) and
"milliseconds" (the time its conversion took), null where there is none. The file is written
when the run ends, also a stopped one, and replaced whole.

Each output is written beside its place under a temporary name and takes its place only when
complete, so an output is either the whole new file or untouched. A progress bar is drawn on
standard error when it is a terminal, as wide as the terminal: pictures done of all, pictures per
second and the time left. Each failed picture gets one line there, "skyloom-cli: PICTURE:
reason", and a summary ends the run.

A save that fails because the disk or the quota is full, or, with -d, because DIR's file system
is read-only or DIR may not be written, would fail for every other picture too: the run stops
there, says so once, and counts the pictures it did not do as not converted.

Ctrl-C or SIGTERM stops the run: no new picture is started, the ones being converted are
abandoned before their outputs are written, and the summary says what was done ("Stopped:
converted 41 of 200 pictures; 159 not converted"). A second Ctrl-C ends the program at once.

Exit status:
  0  every picture was converted
  1  a picture failed (the others are converted all the same), the run stopped at a save that
     would fail for every picture, or LIST or the report cannot be read or written
  2  wrong usage; nothing was converted
  130  stopped by Ctrl-C (SIGINT)
  143  stopped by SIGTERM

Examples:
  skyloom-cli convert photos -d backgrounds
  skyloom-cli convert beach.jpg -o beach.BTG --trace-file beach.trace
  cat sky.jpg | skyloom-cli convert - -o - > sky.BTG
  find photos -name '*.jpg' -print0 |
    skyloom-cli convert --files-from - -0 --shard 2/4 -d out --report share-2.jsonl
)";

// The length rule can be checked by hand. A file with no records is 140 bytes, of which 64 are the
// header. The sample grid has 36 x 37 = 1332 vertices, which take 53280 bytes; its 35 x 36 cells
// of two triangles make 2520 polygons, which take 40320. With the 140 that is 93740 bytes, the
// length in the example line of cli/convert_report.h. A picture with black areas gives a shorter
// file, because triangles whose corners are all black are left out.
const char kInspect[] = R"(Usage: skyloom-cli inspect FILE.BTG... [--trace | --json]

Checks each background file and prints a summary of it on standard output: length, counts, the
header's fixed fields, the range of the vertices and polygon corners, the trailer values.
FILE.BTG may be - for standard input.

A file that is damaged, truncated or no background file at all gets one line on standard error,
"skyloom-cli: FILE: offset N, FIELD: reason", naming the first bad offset (counted from 0) and
the field there. First come the checks that every record can be found: the 64 header bytes are
there, Vertices and Polygons each count 0 to 100001 records, the length is exactly 140 +
40 x Vertices + 16 x Polygons bytes, and every polygon corner is one of the file's vertices.
Then every value is compared, in file order, with what Skyloom writes: the header's fixed
fields, zero bytes where no field is, whole X and Y, colours 0 to 255, the trailer values. A file
that passes is exactly the file Skyloom writes for its mesh.

The summary's last line says whether the desktop program's Create Background can have made the
mesh, and if not, the first reason: a valid file may still hold a mesh no picture gives. It can
when the file holds no vertex and no polygon, or the 1332 vertices of the sample grid, each at its
grid place, with no colour value from 1 to 3 and AL and BR 255, and exactly the grid's triangles
that have a non-black corner, in the order Create Background makes them.

Options:
      --trace   instead of the summary, print the file trace (the hidden list List2) that the
                desktop program keeps when it writes this mesh, one line per line
      --json    instead of the summary, one JSON object per file on one line, for scripts:
                "file", "valid", "problem" (offset, field, reason) when there is one, "error"
                when the file cannot be read, and with a sound layout "length", "vertices",
                "polygons", "header", "trailer" and "made_by_create_background"
  -h, --help    this help

Exit status:
  0  every file is valid
  1  a file is not valid or cannot be read (the others are still inspected)
  2  wrong usage

Examples:
  skyloom-cli inspect backgrounds/*.BTG
  skyloom-cli inspect --json backgrounds/*.BTG
)";

// The limits of the two size options meet: --scale 8 gives 8 x 640 = 5120 pixels, the largest
// --size, and three quarters of that is 3840 high. The --size 256 of the last example gives 256 x
// 192. The rule for placing vertices is the one DrawingCoordinate computes in
// cli/drawing_options.h. With the inset of 5, a vertex at X = 0 lies at 5.5 at scale 1, the centre
// of pixel 5, and at 11 at scale 2. If that rule changes, this paragraph has to change with it.
const char kRender[] = R"(Usage: skyloom-cli render FILE.BTG... [-o PICTURE | -d DIR] [--wireframe]
                          [--scale N | --size PIXELS]

Draws the background the way the game shows it: each polygon filled with its corners' colours
blended smoothly across it (Gouraud shading), over black, on 640 x 480 pixels, N times as wide
and high with --scale N. A vertex at X, Y lies at the centre of pixel X + 5, Y + 5, where the
desktop program samples and draws it, so at scale 1 every vertex's pixel has exactly its colour.
FILE.BTG may be - for standard input.

The output's suffix chooses the format: .png (or any other format Qt writes, such as .bmp or
.jpg), or .svg for a vector drawing, where each polygon is filled with the mean of its corners'
colours (SVG has no three-colour blend) and edged in the same colour, so that no black seams
show between neighbours. With -o - the picture goes to standard output as PNG.

Options:
  -o, --output PICTURE   the picture of the one file, replaced when it exists; - for standard
                         output
  -d, --directory DIR    draw every file given into DIR as NAME.png, DIR made when missing
      --wireframe        draw the grey (100, 100, 100) wireframe on top, as the program's
                         preview does: one-pixel lines V0-V1, V1-V2, V0-V2 of every polygon
      --scale N          N times larger, 1 to 8 (default 1)
      --size PIXELS      PIXELS wide and three quarters of that high, 1 to 5120, for thumbnails
  -h, --help             this help

The file is read and checked as inspect checks it; a file whose records cannot all be found
is refused, one with unusual values (say, other light values) is drawn. A PNG is not drawn from
a file whose polygons would cover the picture more than 64 times over, which only a damaged or
hostile file does.

Exit status:
  0  every picture was written
  1  a file cannot be read or drawn, or its picture cannot be written (the others are still
     drawn)
  2  wrong usage

Examples:
  skyloom-cli render beach.BTG -o beach.png --wireframe --scale 2
  skyloom-cli render backgrounds/*.BTG -d previews --size 256
)";

}  // namespace

// Each page is read up to its terminating NUL, so a page must not contain a NUL byte. The result
// is a new string that ends with a line end, ready to print as it is.
QString HelpText(std::optional<Command> command) {
  if (!command) return QString::fromUtf8(kOverview);
  // The optional is known to hold a value here. Without a default case, compiler warnings can
  // point out a command that has been given no page.
  switch (*command) {
    case Command::kConvert:
      return QString::fromUtf8(kConvert);
    case Command::kInspect:
      return QString::fromUtf8(kInspect);
    case Command::kRender:
      return QString::fromUtf8(kRender);
  }
  // Reached only by a value that matches none of the cases; the function must still return
  // something, and the overview suits any command.
  return QString::fromUtf8(kOverview);
}

// SKYLOOM_VERSION has to be a macro that expands to a string literal, because the compiler joins
// the three adjacent pieces into one. If it is "1.0", the result is "skyloom-cli 1.0" and a line
// end. A number without quotes would not compile.
QString VersionText() { return QStringLiteral("skyloom-cli " SKYLOOM_VERSION "\n"); }

// The hint carries its own line end, so it can follow an error message without further formatting.
QString HelpHint(std::optional<Command> command) {
  if (!command) return QStringLiteral("Try 'skyloom-cli --help'\n");
  // The command's numeric value is the index, so the names must stand in the order of the
  // enumerators, and the values must run from 0 to 2. Unlike the switch in HelpText, this table
  // does not follow a reordering of the enumeration: the hint would then name the wrong command. A
  // new command needs its name added here at the matching place.
  static constexpr const char* kNames[] = {"convert", "inspect", "render"};
  // Index 1, for example, picks "inspect", which takes the place of %1 and gives: Try 'skyloom-cli
  // inspect --help'. The names are plain ASCII, so reading them as Latin-1 is exact.
  return QStringLiteral("Try 'skyloom-cli %1 --help'\n").arg(QLatin1String(kNames[static_cast<int>(*command)]));
}

}  // namespace skyloom::cli
