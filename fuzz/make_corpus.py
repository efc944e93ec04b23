#!/usr/bin/env python3
"""Writes the regression corpus of fuzz/corpus: small pictures and backgrounds, one for every way a
hostile file has cost the program far more than its size, and a few sound seeds. Run it from the
repository's root; the files it writes are committed, so the tests never need it. Needs cjpeg, cwebp
(webp) and heif-enc (libheif-examples)."""
import base64
import gzip
import os
import struct
import subprocess
import tempfile
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def write(folder, name, data):
    with open(os.path.join(ROOT, folder, name), "wb") as out:
        out.write(data)


# PNG
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png(width, height, color_type, bit_depth=8, rows=None):
    header = struct.pack(">IIBBBBB", width, height, bit_depth, color_type, 0, 0, 0)
    if rows is None:
        rows = b"\x00" * 16  # a few filter bytes: far less than the declared rows
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


def small_png():
    width, height = 12, 8
    rows = b"".join(b"\x00" + b"".join(bytes((x * 20, y * 30, (x + y) * 10)) for x in range(width))
                    for y in range(height))
    return png(width, height, 2, rows=rows)


def filtered_png(width, height, color_type, bit_depth, idat_bytes=1 << 20, before_data=b""):
    """Rows of a gradient with every filter type in turn, for the streamed decoder and libpng to compare."""
    channels = {0: 1, 2: 3, 4: 2, 6: 4}[color_type]
    row_bytes = width * channels * bit_depth // 8
    rows = b"".join(bytes((y % 5,)) + bytes((x * 37 + y * 11) & 0xFF for x in range(row_bytes)) for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, bit_depth, color_type, 0, 0, 0)
    stream = zlib.compress(rows)
    data = b"".join(chunk(b"IDAT", stream[at:at + idat_bytes]) for at in range(0, len(stream), idat_bytes))
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + before_data + data + chunk(b"IEND", b"")


# BMP
def bmp(width, height, bits, compression, pixels, palette_entries=0, file_size=None):
    palette = b"".join(bytes((i, i, i, 0)) for i in range(palette_entries))
    pixels_at = 14 + 40 + len(palette)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, len(pixels), 2835, 2835,
                       palette_entries, 0)
    size = file_size if file_size is not None else pixels_at + len(pixels)
    return b"BM" + struct.pack("<IHHI", size, 0, 0, pixels_at) + info + palette + pixels


def rle_rows(rows, width):
    """Run-length rows of `width` pixels of colour 5 in runs of at most 255, each ended, then end of bitmap."""
    code = b""
    for _ in range(rows):
        left = width
        while left > 0:
            run = min(left, 255)
            code += bytes((run, 5))
            left -= run
        code += b"\x00\x00"
    return code + b"\x00\x01"


# MNG
def mng_with_large_image():
    header = struct.pack(">IIIIIII", 24, 16, 1, 0, 0, 0, 1)
    image = struct.pack(">IIBBBBB", 0xFFD90018, 16, 8, 2, 0, 0, 0)
    return (b"\x8aMNG\r\n\x1a\n" + chunk(b"MHDR", header) + chunk(b"IHDR", image) +
            chunk(b"IDAT", zlib.compress(b"\x00" * 16)) + chunk(b"IEND", b"") + chunk(b"MEND", b""))


# JPEG
def jpeg_segments(data):
    """Splits a JPEG into (marker, bytes) pieces; an SOS piece carries its entropy-coded data."""
    pieces, position = [], 2
    while position < len(data):
        marker = data[position + 1]
        if marker == 0xD9:
            pieces.append((marker, data[position:position + 2]))
            break
        length = struct.unpack(">H", data[position + 2:position + 4])[0]
        end = position + 2 + length
        if marker == 0xDA:
            while not (data[end] == 0xFF and data[end + 1] not in (0x00,) and not 0xD0 <= data[end + 1] <= 0xD7):
                end += 1
        pieces.append((marker, data[position:end]))
        position = end
    return pieces


def cjpeg(width, height, progressive, arithmetic=False, flat=False, colour=False):
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "in.ppm" if colour else "in.pgm")
        with open(source, "wb") as out:
            channels = 3 if colour else 1
            out.write(b"P%d %d %d 255\n" % (6 if colour else 5, width, height) +
                      bytes(128 if flat else (x * 7 + y * 3 + c * 50) & 0xFF for y in range(height)
                            for x in range(width) for c in range(channels)))
        arguments = (["cjpeg", "-quality", "80"] + (["-progressive"] if progressive else []) +
                     (["-arithmetic"] if arithmetic else []) + [source])
        return subprocess.run(arguments, check=True, capture_output=True).stdout


def heic(width, height, chroma, alpha=False, avif=False):
    """A small single coded HEVC (or AV1) picture of a colour sweep, as heif-enc writes one (libheif wraps
    pictures under 64 x 64 in a grid, so this is at least that); with `alpha`, opacity falling across it,
    coded as a picture of its own."""
    channels = 4 if alpha else 3
    rows = b"".join(b"\x00" + bytes(value for x in range(width)
                                    for value in (x * 3 & 0xFF, y * 4 & 0xFF, (x ^ y) * 5 & 0xFF, 255 - x * 3)[:channels])
                    for y in range(height))
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "in.png")
        with open(source, "wb") as out:
            out.write(png(width, height, 6 if alpha else 2, rows=rows))
        target = os.path.join(folder, "out.avif" if avif else "out.heic")
        subprocess.run(["heif-enc", "-q", "30", "-p", "chroma=" + chroma, "-o", target, source], check=True,
                       capture_output=True)
        with open(target, "rb") as result:
            return result.read()


def jpeg_many_empty_scans(width, height, scans):
    """A progressive JPEG whose frame declares width x height and whose scans, after the first, hold no data."""
    pieces = jpeg_segments(cjpeg(8, 8, True))
    tables = b"".join(piece[:5] + struct.pack(">HH", height, width) + piece[9:] if marker == 0xC2 else piece
                      for marker, piece in pieces if marker not in (0xDA, 0xD9))
    sos = [piece for marker, piece in pieces if marker == 0xDA]
    # The last refinement scan's header, again and again, with nothing coded after it.
    refinement = sos[-1][:2 + struct.unpack(">H", sos[-1][2:4])[0]]
    return b"\xff\xd8" + tables + sos[0] + refinement * scans + b"\xff\xd9"


def with_frame_size(jpeg, width, height):
    """The stream with its frame header stating width x height."""
    return b"\xff\xd8" + b"".join(piece[:5] + struct.pack(">HH", height, width) + piece[9:]
                                   if 0xC0 <= marker <= 0xCF and marker not in (0xC4, 0xC8, 0xCC) else piece
                                   for marker, piece in jpeg_segments(jpeg))


def jpeg_second_frame():
    """A progressive grey JPEG with a frame of eight components after its first scan, a scan of the
    eighth, then its own frame again: the later scans' components are not the first frame's."""
    pieces = jpeg_segments(cjpeg(16, 12, True))
    frame = next(piece for marker, piece in pieces if marker == 0xC2)
    eight = b"\xff\xc2" + struct.pack(">HBHHB", 8 + 3 * 8, 8, 12, 16, 8) + b"".join(bytes((k, 0x11, 0)) for k in
                                                                                     range(1, 9))
    scan_of_eighth = b"\xff\xda\x00\x08\x01\x08\x00\x01\x3f\x00\x00"
    first_scan = next(index for index, (marker, _) in enumerate(pieces) if marker == 0xDA)
    return (b"\xff\xd8" + b"".join(piece for _, piece in pieces[:first_scan + 1]) + eight + scan_of_eighth +
            frame + b"".join(piece for _, piece in pieces[first_scan + 1:]))


# DNG
def tiff_directory(entries, at):
    """A little-endian TIFF directory of (tag, type, count, value bytes) at offset `at`, its larger values
    after it, and the bytes of both."""
    sizes = {1: 1, 2: 1, 3: 2, 4: 4, 5: 8, 10: 8}
    entries = sorted(entries)
    values_at = at + 2 + 12 * len(entries) + 4
    body, values = struct.pack("<H", len(entries)), b""
    for tag, kind, count, value in entries:
        body += struct.pack("<HHI", tag, kind, count)
        if count * sizes[kind] <= 4:
            body += value.ljust(4, b"\0")
        else:
            body += struct.pack("<I", values_at + len(values))
            values += value + (b"\0" if len(value) % 2 else b"")
    return body + struct.pack("<I", 0) + values


def dng(jpeg, preview_width=800, preview_height=600, width=24, height=22):
    """A DNG camera file: linear 16-bit RGB sensor data of width x height (LibRaw takes none under 22 x 22)
    in a directory below the first,
    and in the first the JPEG preview `jpeg`, whose size the directory states as preview_width x
    preview_height."""
    short = lambda tag, value: (tag, 3, 1, struct.pack("<H", value))
    long_ = lambda tag, value: (tag, 4, 1, struct.pack("<I", value))
    ascii_ = lambda tag, text: (tag, 2, len(text) + 1, text + b"\0")
    pixels = b"".join(struct.pack("<HHH", x * 2700, y * 2900, 30000) for y in range(height) for x in range(width))
    matrix = b"".join(struct.pack("<iI", value, 10000) for value in
                      (32406, -15372, -4986, -9689, 18758, 415, 557, -2040, 10570))
    main = [ascii_(271, b"Skyloom"), ascii_(272, b"Test camera"), short(274, 1), (50706, 1, 4, b"\1\4\0\0"),
            ascii_(50708, b"Skyloom test camera"), (50721, 10, 9, matrix),
            (50728, 5, 3, struct.pack("<6I", 1, 1, 1, 1, 1, 1)), short(50778, 21)]

    def layout(raw_at, data_at):
        jpeg_at = data_at + len(pixels)
        first = main + [long_(254, 1), long_(256, preview_width), long_(257, preview_height),
                        (258, 3, 3, struct.pack("<3H", 8, 8, 8)), short(259, 7), short(262, 6), long_(273, jpeg_at),
                        short(277, 3), long_(278, preview_height), long_(279, len(jpeg)), long_(330, raw_at)]
        head = b"II*\0" + struct.pack("<I", 8) + tiff_directory(first, 8)
        head += b"\0" * (len(head) % 2)
        raw = [long_(254, 0), long_(256, width), long_(257, height), (258, 3, 3, struct.pack("<3H", 16, 16, 16)),
               short(259, 1), short(262, 34892), long_(273, data_at), short(277, 3), long_(278, height),
               long_(279, len(pixels)), short(284, 1), long_(50717, 65535)]
        return head, head + tiff_directory(raw, len(head))

    head, _ = layout(0, 0)
    _, directories = layout(len(head), 0)
    _, directories = layout(len(head), len(directories))
    return directories + pixels + jpeg


# TIFF
def tiff(fields, blocks, big_endian=False, bigtiff=False, shared=False, byte_counts=None):
    """A TIFF of one picture: `fields` maps tags to (type, values), `blocks` are the bytes of its strips (or
    tiles, when the fields state a tile width), stored after the directory, whose offsets and byte counts
    are filled in: `byte_counts` in place of their lengths when given; with `shared` only the first is
    stored and every offset points at it."""
    order = ">" if big_endian else "<"
    offsets_tag, counts_tag = (324, 325) if 322 in fields else (273, 279)
    codes = {1: "B", 3: "H", 4: "I", 11: "f", 16: "Q"}
    word = "Q" if bigtiff else "I"
    stored = blocks[:1] if shared else blocks

    def build(data_at):
        offsets, at = [], data_at
        for block in stored:
            offsets.append(at)
            at += len(block)
        if shared:
            offsets = offsets * len(blocks)
        every = dict(fields)
        every[offsets_tag] = (16 if bigtiff else 4, offsets)
        every[counts_tag] = (16 if bigtiff else 4, byte_counts or [len(block) for block in blocks])
        header = (b"MM" if big_endian else b"II") + (struct.pack(order + "HHHQ", 43, 8, 0, 16) if bigtiff
                                                     else struct.pack(order + "HI", 42, 8))
        inline = 8 if bigtiff else 4
        values_at = len(header) + (8 if bigtiff else 2) + (20 if bigtiff else 12) * len(every) + inline
        body, values = struct.pack(order + ("Q" if bigtiff else "H"), len(every)), b""
        for tag in sorted(every):
            kind, items = every[tag]
            raw = struct.pack(order + codes[kind] * len(items), *items)
            body += struct.pack(order + "HH" + word, tag, kind, len(items))
            if len(raw) <= inline:
                body += raw.ljust(inline, b"\0")
            else:
                body += struct.pack(order + word, values_at + len(values))
                values += raw + b"\0" * (len(raw) % 2)
        return header + body + b"\0" * inline + values

    head = build(0)
    return build(len(head)) + b"".join(stored)


def tiff_fields(width, height, bits, samples, photometric, compression=1, rows=None, tile=None, **more):
    """The fields of a picture in strips of `rows` rows (all of them by default) or in square tiles."""
    fields = {256: (4, [width]), 257: (4, [height]), 258: (3, [bits] * samples), 259: (3, [compression]),
              262: (3, [photometric]), 277: (3, [samples])}
    if tile:
        fields.update({322: (4, [tile]), 323: (4, [tile])})
    else:
        fields[278] = (4, [rows or height])
    for name, value in more.items():
        fields[{"orientation": 274, "extra": 338, "sample_format": 339, "colour_map": 320}[name]] = value
    return fields


def ramp(count, step=37):
    return bytes((index * step) & 0xFF for index in range(count))


def packbits(data):
    """PackBits of `data` as literal runs of up to 128 bytes."""
    return b"".join(bytes((len(data[at:at + 128]) - 1,)) + data[at:at + 128] for at in range(0, len(data), 128))


# HEIF
def box(kind, data):
    return struct.pack(">I", 8 + len(data)) + kind + data


def full_box(kind, version, flags, data):
    return box(kind, struct.pack(">I", version << 24 | flags) + data)


def heif_grid(columns, rows, width, height, tile_width, tile_height, properties=b"", associations=(),
              shared_tile_data=False, iloc_version=1):
    """A grid HEIF of HEVC tiles as phones lay it out: the grid's data in idat, every tile hidden with one
    shared decoder configuration (no parameter sets: the bytes are for the reader, not a decoder)."""
    count = columns * rows
    wide = width > 0xFFFF or height > 0xFFFF
    grid_data = struct.pack(">BBBB", 0, 1 if wide else 0, rows - 1, columns - 1)
    grid_data += struct.pack(">II" if wide else ">HH", width, height)
    hvcc = box(b"hvcC", bytes([1, 1, 0x60, 0, 0, 0, 0, 0, 0, 0, 0, 0, 90, 0xF0, 0, 0xFC, 0xFD, 0xF8, 0xF8, 0, 0, 0x0F, 0]))
    ipco = box(b"ipco", hvcc + full_box(b"ispe", 0, 0, struct.pack(">II", tile_width, tile_height)) +
               full_box(b"ispe", 0, 0, struct.pack(">II", width, height)) + properties)
    grid_associations = bytes([3] + [4 + index for index in range(len(associations))])
    ipma = struct.pack(">IHB", count + 1, 1, len(grid_associations)) + grid_associations
    ipma += b"".join(struct.pack(">HBBB", 2 + tile, 2, 0x81, 2) for tile in range(count))
    infe = full_box(b"infe", 2, 0, struct.pack(">HH4s", 1, 0, b"grid") + b"\0")
    infe += b"".join(full_box(b"infe", 2, 1, struct.pack(">HH4s", 2 + tile, 0, b"hvc1") + b"\0") for tile in range(count))
    iref = full_box(b"iref", 0, 0, box(b"dimg", struct.pack(">HH", 1, count) +
                                        b"".join(struct.pack(">H", 2 + tile) for tile in range(count))))
    tile_bytes = [bytes([0, 0, 0, 4, 0x26, 1, 0xAF, tile & 0xFF]) for tile in range(count)]

    def meta(mdat_at):
        entries = struct.pack(">HHHHII", 1, 1, 0, 1, 0, len(grid_data))
        at = mdat_at
        for tile in range(count):
            entries += struct.pack(">HHHHII", 2 + tile, 0, 0, 1, mdat_at if shared_tile_data else at, 8)
            at += 8
        if iloc_version == 0:
            # Version 0 has no construction method: the grid's data goes to mdat too, after the tiles.
            entries = b"".join(struct.pack(">HHHII", 2 + tile, 0, 1, mdat_at + 8 * tile, 8) for tile in range(count))
            entries = struct.pack(">HHHII", 1, 0, 1, mdat_at + 8 * count, len(grid_data)) + entries
        iloc = full_box(b"iloc", iloc_version, 0, struct.pack(">BBH", 0x44, 0, count + 1) + entries)
        return full_box(b"meta", 0, 0, full_box(b"hdlr", 0, 0, b"\0" * 4 + b"pict" + b"\0" * 13) +
                        full_box(b"pitm", 0, 0, struct.pack(">H", 1)) +
                        full_box(b"iinf", 0, 0, struct.pack(">H", count + 1) + infe) + iref +
                        box(b"iprp", ipco + full_box(b"ipma", 0, 0, ipma)) + iloc + box(b"idat", grid_data))

    ftyp = box(b"ftyp", b"heic\0\0\0\0mif1heic")
    mdat_at = len(ftyp) + len(meta(0)) + 8
    data = b"".join(tile_bytes[:1] if shared_tile_data else tile_bytes)
    if iloc_version == 0:
        data += grid_data
    return ftyp + meta(mdat_at) + box(b"mdat", data)


def heif_many_items(count):
    """A HEIF of `count` items, each no more than its item info entry but the first, a picture of 64 x 64
    whose eight bytes are no HEVC: every item is one libheif reads before anything else."""
    hvcc = box(b"hvcC", bytes([1, 1, 0x60, 0, 0, 0, 0, 0, 0, 0, 0, 0, 90, 0xF0, 0, 0xFC, 0xFD, 0xF8, 0xF8, 0, 0, 0x0F, 0]))
    ipco = box(b"ipco", hvcc + full_box(b"ispe", 0, 0, struct.pack(">II", 64, 64)))
    ipma = full_box(b"ipma", 0, 0, struct.pack(">IHBBB", 1, 1, 2, 0x81, 2))
    infe = b"".join(full_box(b"infe", 2, 0 if item == 1 else 1, struct.pack(">HH4s", item, 0, b"hvc1") + b"\0")
                    for item in range(1, count + 1))

    def meta(mdat_at):
        iloc = full_box(b"iloc", 1, 0, struct.pack(">BBHHHHHII", 0x44, 0, 1, 1, 0, 0, 1, mdat_at, 8))
        return full_box(b"meta", 0, 0, full_box(b"hdlr", 0, 0, b"\0" * 4 + b"pict" + b"\0" * 13) +
                        full_box(b"pitm", 0, 0, struct.pack(">H", 1)) +
                        full_box(b"iinf", 0, 0, struct.pack(">H", count) + infe) + box(b"iprp", ipco + ipma) + iloc)

    ftyp = box(b"ftyp", b"heic\0\0\0\0mif1heic")
    mdat_at = len(ftyp) + len(meta(0)) + 8
    return ftyp + meta(mdat_at) + box(b"mdat", bytes([0, 0, 0, 4, 0x26, 1, 0xAF, 0]))


# WebP
def riff_chunk(kind, data):
    return kind + struct.pack("<I", len(data)) + data + (b"\0" if len(data) % 2 else b"")


def webp(*chunks):
    body = b"".join(chunks)
    return b"RIFF" + struct.pack("<I", 4 + len(body)) + b"WEBP" + body


def vp8x(flags, width, height):
    return riff_chunk(b"VP8X", struct.pack("<I", flags) + struct.pack("<I", width - 1)[:3] +
                      struct.pack("<I", height - 1)[:3])


def cwebp_chunks(width, height, lossless=False, alpha=False):
    """The chunks after the RIFF header of a small colour sweep coded by cwebp, lossy at quality 80 or
    lossless; with `alpha` its alpha runs along a sweep of its own."""
    pixels = bytes(value for y in range(height) for x in range(width)
                   for value in (x * 20 & 0xFF, y * 30 & 0xFF, (x + y) * 10 & 0xFF,
                                 (x * y * 8) & 0xFF if alpha else 255))
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "in.pam")
        with open(source, "wb") as out:
            out.write(b"P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n" % (width, height) +
                      pixels)
        target = os.path.join(folder, "out.webp")
        subprocess.run(["cwebp", "-quiet", "-exact"] + (["-lossless"] if lossless else ["-q", "80"]) +
                       [source, "-o", target], check=True, capture_output=True)
        with open(target, "rb") as result:
            return result.read()[12:]


def without_vp8x(chunks):
    return chunks[18:] if chunks.startswith(b"VP8X") else chunks


def webp_animation(width, height, frames, flags=0x12):
    """An animation on a `width` x `height` canvas of (x, y, width, height, chunks) frames, blended."""
    anmf = b"".join(riff_chunk(b"ANMF", struct.pack("<I", x // 2)[:3] + struct.pack("<I", y // 2)[:3] +
                                         struct.pack("<I", w - 1)[:3] + struct.pack("<I", h - 1)[:3] +
                                         struct.pack("<I", 100)[:3] + b"\0" + without_vp8x(chunks))
                    for x, y, w, h, chunks in frames)
    return webp(vp8x(flags, width, height), riff_chunk(b"ANIM", b"\0\0\0\0\0\0"), anmf)


def exif_orientation(orientation):
    """A little-endian EXIF block of one entry, the orientation."""
    return b"II*\0" + struct.pack("<IHHHII", 8, 1, 0x112, 3, 1, orientation) + struct.pack("<I", 0)


def vp8l_header(width, height):
    """A lossless picture's signature and header, stating `width` x `height` with alpha."""
    return b"\x2f" + struct.pack("<I", (width - 1) | (height - 1) << 14 | 1 << 28)


class LsbBits:
    """Bits written least significant first, as a lossless WebP stream reads them."""
    def __init__(self):
        self.bits = []

    def put(self, value, count):
        self.bits += [(value >> i) & 1 for i in range(count)]

    def put_code(self, value, length):
        """A canonical Huffman code, its first bit the most significant."""
        self.bits += [(value >> i) & 1 for i in range(length - 1, -1, -1)]

    def data(self):
        return bytes(sum(bit << k for k, bit in enumerate(self.bits[at:at + 8])) for at in range(0, len(self.bits), 8))


def vp8l_many_codes(side):
    """A lossless side x side picture whose every 4 x 4 block has a group of Huffman codes of its own (at
    most 65536), each five codes of one symbol, 20 bits: libwebp builds tables of about 5 KB for each."""
    groups = min((side // 4) ** 2, 1 << 16)
    bits = LsbBits()
    bits.put(side - 1, 14), bits.put(side - 1, 14), bits.put(0, 4)  # no alpha, version 0
    bits.put(0, 2)  # no transform, no colour cache
    bits.put(1, 1), bits.put(0, 3)  # a group for each 4 x 4 block
    bits.put(0, 1)  # the blocks' picture: no colour cache, 8-bit codes for green and red, one symbol for the rest
    order = [17, 18, 0, 1, 2, 3, 4, 5, 16, 6, 7, 8]
    for alphabet in (280, 256):
        bits.put(0, 1), bits.put(len(order) - 4, 4)
        for symbol in order:
            bits.put(1 if symbol in (0, 8) else 0, 3)  # code lengths 0 and 8, a bit each
        bits.put(0, 1)
        for symbol in range(alphabet):
            bits.put(1 if symbol < 256 else 0, 1)
    one_symbol = lambda: bits.put(1, 1) or bits.put(0, 3)
    for _ in range(3):
        one_symbol()
    for group in range(groups):
        bits.put_code(group & 0xFF, 8), bits.put_code(group >> 8, 8)
    for _ in range(groups * 5):
        one_symbol()
    return b"\x2f" + bits.data() + b"\0" * 16


def vp8_header(width, height, first_partition):
    """A lossy key frame's tag, start code and size, its first partition `first_partition` bytes long."""
    tag = 0 | 0 << 1 | 1 << 4 | first_partition << 5  # key frame, version 0, shown
    return struct.pack("<I", tag)[:3] + b"\x9d\x01\x2a" + struct.pack("<HH", width, height)


# SVG
def svg(view_box, body):
    return (b"<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' viewBox='" +
            view_box + b"'>" + body + b"</svg>")


def svg_image(data, kind):
    return (b"<image width='40' height='30' preserveAspectRatio='none' xlink:href='data:" + kind + b";base64," +
            base64.b64encode(data) + b"'/>")


def nested_svg():
    # The innermost drawing names a file and carries a picture; each around it carries the one inside.
    inner = svg(b"0 0 40 30", svg_image(small_png(), b"image/png") + b"<image width='4' height='3' xlink:href='a.png'/>"
                b"<path id='p' d='M0 0 L40 30 L0 30' stroke='#20B040' stroke-width='3' stroke-linejoin='round'/>"
                b"<use xlink:href='#p' transform='scale(0.5)'/>")
    middle = svg(b"0 0 40 30", svg_image(inner, b"image/svg+xml") + b"<rect width='10' height='30' fill='#C03020'/>")
    return svg(b"0 0 40 30", svg_image(gzip.compress(middle, mtime=0), b"image/svg+xml") +
               svg_image(middle, b"image/png"))


# BTG
def btg(vertices, polygons):
    header = struct.pack("<iiiiiifii", 1536, len(vertices), 0, len(polygons), 200, 200, 0.5, 635, 475)
    header += b"\x00" * 12 + struct.pack("<iiii", 0, 0, 0, 255) + b"\x00" * 24
    body = b"".join(struct.pack("<ddiiiii", x, y, r, g, b, 255, 255) + b"\x00" * 4 for x, y, r, g, b in vertices)
    body += b"".join(struct.pack("<iii", *polygon) + b"\x00" * 4 for polygon in polygons)
    trailer = b"\x00" * 8 + struct.pack("<ddiiiiiiii", 100.0, 100.0, 100, 100, 100, 100, 100, 100, 100, 100)
    # The trailer's first four bytes lie over the zero tail of the record before it.
    return (header + body)[:-4] + trailer


def main():
    # Pictures whose declared size drives an allocation or the decoding time.
    write("picture", "png-tall.png", png(1, 0x7FFFFFFF, 0))
    write("picture", "png-tall-and-wide.png", png(6641737, 1711276048, 0))
    write("picture", "png-wide.png", png(0x7FFFFFFF, 1, 0))
    write("picture", "png-wide-rgba.png", png(1073741832, 16, 6))
    # Within the memory limit, but millions of rows over a few bytes of data, whole or cut before IEND.
    write("picture", "png-tall-short-data.png", png(13, 33554442, 0))
    write("picture", "png-tall-short-data-cut.png", png(13, 33554442, 0)[:-12])
    write("picture", "mng-large-image.mng", mng_with_large_image())
    write("picture", "bmp-row-product.bmp", bmp(0x7FFFFFFF, 0x7FFFFFFF, 32, 0, b"\x00" * 16))
    write("picture", "bmp-rle-tall.bmp", bmp(24, 8716544, 8, 1, rle_rows(16, 24), 256))
    write("picture", "bmp-rle-wide.bmp", bmp(524312, 16, 8, 1, rle_rows(0, 0)[:-2] + bytes((255, 5)) * 8 + b"\x00\x01",
                                             256))
    write("picture", "jpeg-empty-scans.jpg", jpeg_many_empty_scans(22000, 22000, 480))
    # 16 x 16 tiles of 2048 x 2048 pixels over the same eight bytes: a gigapixel grid in 12 KB, whose tile
    # rows alone would fit the memory limit.
    write("picture", "heif-grid-gigapixel.heic", heif_grid(16, 16, 32768, 32768, 2048, 2048, shared_tile_data=True))
    # Found by fuzzing: WBMP headers (type 0, fixed header 0, then the width and the height) that state no
    # rows, and no pixels at all.
    write("picture", "wbmp-no-rows.wbmp", b"\x00\x00\x04\x00")
    write("picture", "wbmp-empty.wbmp", b"\x00\x00\x00\x00")
    # A second frame after a scan; arithmetic-coded flat pictures stated 65500 x 65500 over a few bytes,
    # sequential and progressive; camera files whose JPEG previews state 28000 x 28000 over empty scans
    # and 65500 x 65500 arithmetic-coded over a few bytes.
    write("picture", "jpeg-second-frame.jpg", jpeg_second_frame())
    write("picture", "jpeg-arith-huge.jpg", with_frame_size(cjpeg(64, 48, False, arithmetic=True, flat=True),
                                                            65500, 65500))
    write("picture", "jpeg-arith-progressive-huge.jpg",
          with_frame_size(cjpeg(64, 48, True, arithmetic=True, flat=True), 65500, 65500))
    write("picture", "dng-preview-empty-scans.dng", dng(jpeg_many_empty_scans(28000, 28000, 8)))
    write("picture", "dng-preview-arith-huge.dng",
          dng(with_frame_size(cjpeg(64, 48, False, arithmetic=True, flat=True), 65500, 65500)))
    write("picture", "small-preview.dng", dng(cjpeg(800, 600, False, flat=True, colour=True)))
    # A text chunk stating about 2 GB in a file of 84 bytes, which libpng allocated at that size.
    write("picture", "png-text-states-2gb.png",
          png(1, 1, 0)[:33] + struct.pack(">I", 0x7FFFFFF0) + b"tEXtTitle\0Sky" + png(1, 1, 0)[33:])
    # 4097 items, one past the 4096 read before libheif parses every one of them.
    write("picture", "heif-4097-items.heic", heif_many_items(4097))
    # 30000 x 30000 of one colour in 74 bytes, which Qt's reader counts at 4 bytes a pixel.
    write("picture", "xpm-30000.xpm",
          b'/* XPM */\nstatic char *x[] = {\n"30000 30000 1 1",\n"a c #FF0000",\n"aaaa"};\n')
    # TIFF: 100000 x 100000 pixels over a few bytes, uncompressed and in LZW; a tile of 65536 x 65536; 20000
    # strips of 20000 x 1 pixels that all point at the same deflated zeros, 1.2 GB of rows from 64 bytes;
    # a million deflated strips listed by one offset.
    write("picture", "tiff-huge-uncompressed.tif", tiff(tiff_fields(100000, 100000, 8, 3, 2), [b"\0" * 64],
                                                        byte_counts=[30000]))
    write("picture", "tiff-huge-lzw.tif", tiff(tiff_fields(100000, 100000, 8, 3, 2, compression=5),
                                               [b"\x80\x00\x20\x10"]))
    write("picture", "tiff-huge-tile.tif", tiff(tiff_fields(100000, 100000, 8, 3, 2, compression=5, tile=65536),
                                                [b"\x80\x00\x20\x10"] * 4))
    write("picture", "tiff-shared-strips.tif", tiff(tiff_fields(20000, 20000, 8, 3, 2, compression=8, rows=1),
                                                    [zlib.compress(b"\0" * 60000, 9)] * 20000, shared=True))
    write("picture", "tiff-strips-beyond-listing.tif",
          tiff(tiff_fields(4000, 1000000, 8, 1, 1, compression=8, rows=1), [zlib.compress(b"\0" * 4000)]))
    # WebP headers stating 16383 x 16383 over a few bytes: lossless, which libwebp decodes whole, is refused
    # before anything is allocated; lossy ends in its first rows; and with an alpha plane too large again.
    write("picture", "webp-lossless-16383.webp", webp(riff_chunk(b"VP8L", vp8l_header(16383, 16383) + b"\0" * 24)))
    write("picture", "webp-lossy-16383.webp", webp(riff_chunk(b"VP8 ", vp8_header(16383, 16383, 16) + b"\x55" * 24)))
    write("picture", "webp-lossy-alpha-16383.webp",
          webp(vp8x(0x10, 16383, 16383), riff_chunk(b"ALPH", b"\0" + b"\xff" * 16),
               riff_chunk(b"VP8 ", vp8_header(16383, 16383, 16) + b"\x55" * 24)))
    # 16384 groups of Huffman codes in 74 KB: libwebp's tables for them take 95 MB, which cannot be counted
    # before libwebp reads them.
    write("picture", "webp-lossless-many-codes.webp", webp(riff_chunk(b"VP8L", vp8l_many_codes(512))))
    # An animation's canvas of 65536 x 16384, beyond any picture's, and one of 16383 x 16383 whose first frame
    # is 8 x 8: every pixel of the canvas goes through the resampler.
    write("picture", "webp-animation-huge-canvas.webp",
          webp_animation(65536, 16384, [(0, 0, 8, 8, cwebp_chunks(8, 8))]))
    write("picture", "webp-animation-16383.webp",
          webp_animation(16383, 16383, [(16374, 16374, 8, 8, cwebp_chunks(8, 8, lossless=True))]))
    # Found by fuzzing: the same canvas around a damaged frame of 6 x 8, which shrank every black row of the
    # canvas for 14 s in the fuzzing build; and a frame of 2 x 16383 down its left edge, beside which every
    # row is shrunk whole.
    write("picture", "webp-animation-16383-found.webp", base64.b64decode(
        "UklGRmIAAABXRUJQVlA4WAoAAAASAAAA/j8A/j8AQU5JTQYAAAAAAAAAAABBTk1GNgAAAPsfAPsfAAUAAAcAAGQAAABWUDhMHgAAAC8H"
        "wAEAmYzof2wiov8BIQFhif9DNgeGaBRiAoBbAABBTlJGSUYrAABNAA=="))
    write("picture", "webp-animation-16383-thin-frame.webp",
          webp_animation(16383, 16383, [(0, 0, 2, 16383, cwebp_chunks(2, 16383, lossless=True))]))
    # Sound seeds.
    write("picture", "small.png", small_png())
    write("picture", "small.webp", webp(cwebp_chunks(16, 12)))
    write("picture", "small-lossless.webp", webp(cwebp_chunks(16, 12, lossless=True)))
    write("picture", "small-alpha.webp", webp(cwebp_chunks(16, 12, alpha=True)))
    write("picture", "small-exif.webp", webp(vp8x(0x08, 16, 12), cwebp_chunks(16, 12, lossless=True),
                                            riff_chunk(b"EXIF", exif_orientation(6))))
    write("picture", "small-animation.webp",
          webp_animation(20, 14, [(2, 2, 16, 12, cwebp_chunks(16, 12, alpha=True)),
                                  (0, 0, 20, 14, cwebp_chunks(20, 14, lossless=True))]))
    write("picture", "heic-small-420.heic", heic(72, 64, "420"))
    write("picture", "heic-small-444.heic", heic(72, 64, "444"))
    # Decoded by the program's own HEVC and AV1 decoders, with an alpha picture beside the colour one.
    write("picture", "heic-small-alpha.heic", heic(72, 64, "420", alpha=True))
    write("picture", "avif-small-alpha.avif", heic(72, 64, "420", alpha=True, avif=True))
    # As dense as deflate codes: about 1030 bytes of rows from each byte of data.
    write("picture", "png-black-dense.png", png(3000, 3000, 0, rows=b"\x00" * (3000 * 3001)))
    write("picture", "small.jpg", cjpeg(16, 12, False))
    write("picture", "small-progressive.jpg", cjpeg(16, 12, True))
    write("picture", "small-rle.bmp", bmp(20, 6, 8, 1, rle_rows(6, 20), 256))
    # TIFF layouts: RGB in two strips, 16-bit grey big-endian, a 4-bit palette, RGBA in tiles, deflate and
    # PackBits, BigTIFF, turned a quarter, CMYK, floating point.
    write("picture", "tiff-small-rgb.tif", tiff(tiff_fields(12, 8, 8, 3, 2, rows=4), [ramp(144), ramp(144, 11)]))
    write("picture", "tiff-small-grey16-be.tif", tiff(tiff_fields(10, 6, 16, 1, 1), [ramp(120)], big_endian=True))
    write("picture", "tiff-small-palette4.tif",
          tiff(tiff_fields(10, 6, 4, 1, 3, colour_map=(3, [index * 4369 for index in range(16)] * 3)), [ramp(30)]))
    write("picture", "tiff-small-tiled-rgba.tif",
          tiff(tiff_fields(20, 20, 8, 4, 2, tile=16, extra=(3, [2])), [ramp(1024, step) for step in (3, 5, 7, 9)]))
    write("picture", "tiff-small-deflate.tif",
          tiff(tiff_fields(12, 8, 8, 3, 2, compression=8), [zlib.compress(ramp(288))]))
    write("picture", "tiff-small-packbits.tif", tiff(tiff_fields(12, 8, 8, 3, 2, compression=32773),
                                                     [packbits(ramp(288))]))
    write("picture", "tiff-small-bigtiff.tif", tiff(tiff_fields(10, 6, 8, 1, 1), [ramp(60)], bigtiff=True))
    write("picture", "tiff-small-turned.tif", tiff(tiff_fields(8, 12, 8, 3, 2, orientation=(3, [6])), [ramp(288)]))
    write("picture", "tiff-small-cmyk.tif", tiff(tiff_fields(10, 6, 8, 4, 5), [ramp(240)]))
    write("picture", "tiff-small-float.tif",
          tiff(tiff_fields(6, 4, 32, 3, 2, sample_format=(3, [3] * 3)),
               [struct.pack("<72f", *[i / 71 for i in range(72)])]))
    # A drawing, so that the fuzzer starts inside the SVG decoder and the renderer module it opens.
    write("picture", "small.svg", b"<?xml version='1.0'?>\n<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 40 30'>"
          b"<rect width='20' height='15' fill='#C03020'/><circle cx='28' cy='20' r='6' fill='#20B040'/>"
          b"<path d='M2 28 L18 18 L12 29 Z' fill='#3040C0'/></svg>\n")
    write("picture", "svg-nested-drawings.svg", nested_svg())
    # The layouts the streamed PNG decoder takes, and two it leaves to libpng.
    write("png_decoders", "grey8.png", filtered_png(13, 10, 0, 8))
    write("png_decoders", "grey-alpha8.png", filtered_png(7, 10, 4, 8))
    write("png_decoders", "rgb8-small-chunks.png", filtered_png(13, 10, 2, 8, idat_bytes=7))
    write("png_decoders", "rgba8-text.png", filtered_png(5, 10, 6, 8, before_data=chunk(b"tEXt", b"Title\0Sky")))
    write("png_decoders", "rgb16.png", filtered_png(6, 10, 2, 16))
    write("png_decoders", "rgba16.png", filtered_png(3, 10, 6, 16))
    write("png_decoders", "grey2.png", filtered_png(20, 10, 0, 2))
    write("png_decoders", "rgb8-colour-key.png", filtered_png(9, 10, 2, 8, before_data=chunk(b"tRNS", b"\0\1\0\2\0\3")))

    # The grid layouts the tile rows take: output sizes that cut the last column and row, turned and
    # mirrored, sizes in 32 bits, the location box's version 0.
    write("heif_grid", "cut-3x2.heic", heif_grid(3, 2, 150, 100, 64, 64))
    write("heif_grid", "turned-mirrored.heic",
          heif_grid(2, 2, 100, 120, 64, 64, box(b"irot", b"\1") + box(b"imir", b"\1"), (0, 1)))
    write("heif_grid", "wide-sizes.heic", heif_grid(2, 1, 70000, 64, 65536, 64))
    write("heif_grid", "iloc-version-0.heic", heif_grid(2, 1, 100, 64, 64, 64, iloc_version=0))
    # A single AV1 picture with its alpha: av1C and auxC read, the items' coded data taken.
    write("heif_grid", "avif-small-alpha.avif", heic(72, 64, "420", alpha=True, avif=True))

    corners = [(-5.0, -5.0, 255, 0, 0), (640.0, -5.0, 0, 255, 0), (-5.0, 480.0, 0, 0, 255),
               (640.0, 480.0, 9, 9, 9)]
    # Sixty-four polygons that each cover the whole drawing.
    write("background", "fill-64.BTG", btg(corners, [(0, 1, 2) if k % 2 == 0 else (1, 3, 2) for k in range(64)]))
    # Degenerate polygons: nothing to fill, a wire across the drawing three times each.
    write("background", "degenerate-wires.BTG",
          btg([(-5.0, -5.0, 1, 2, 3), (634.0, 474.0, 4, 5, 6)], [(0, 1, 0)] * 200))
    write("background", "square.BTG", btg(corners, [(0, 1, 2), (1, 3, 2)]))
    write("background", "cut-short.BTG", btg(corners, [(0, 1, 2), (1, 3, 2)])[:-30])
    write("background", "corner-not-a-vertex.BTG", btg(corners, [(0, 1, 7)]))
    write("background", "huge-counts.BTG", struct.pack("<iiii", 1536, 0x7FFFFFFF, 0, 0x7FFFFFFF) + b"\x00" * 124)
    write("background", "not-finite.BTG", btg([(float("nan"), 0.0, 1, 1, 1), (float("inf"), 3.0, 2, 2, 2),
                                               (1e308, -1e308, 3, 3, 3)], [(0, 1, 2), (2, 1, 0)]))


if __name__ == "__main__":
    main()
