"""One case of the page's table, in headless Chromium: see CASES. Exit 0 passed, 1 failed, 77 skipped."""

import argparse
import hashlib
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import page_driver  # noqa: E402

# The same bytes as skyloom-cli convert, through File > Load Image: (picture, its name in the fixtures).
SAME_BYTES = {
    "png640": "waves640.png",
    "jpeg640": "waves640.jpg",
    "bmp640": "waves640.bmp",
    "gif640": "waves640.gif",
    "partly_black640": "partly-black640.png",
    "translucent640": "translucent640.png",
    "exif_turned": "turned480x640.jpg",
    "galaxy": None,  # the built-in picture, before any load
    # Stretched by the desktop's resampler in the page.
    "png_grown": "waves320.png",
    "png_shrunk": "waves1000.png",
    "bmp_stretched": "waves1001x333.bmp",
    "gif_stretched": "waves333x701.gif",
    "translucent_shrunk": "translucent1000.png",
    "png_exif_turned": "turned750x1000.png",
    "png_exif_mirrored": "mirrored500x300.png",
    # Decoded in the page by the desktop's JPEG decoder, at its reduced scales too.
    "jpeg_small": "waves320.jpg",
    "jpeg_shrunk": "waves1000.jpg",
    "jpeg_large": "photo4000x3000.jpg",
    "jpeg_exif_turned": "turned1500x2000.jpg",
    "jpeg_progressive": "progressive2600x1950.jpg",
    "jpeg_cmyk": "cmyk900x700.jpg",
}

# Refused with the window's sentence; nothing changes.
REFUSED = {
    "cut_png": ("cut640.png", "Cannot load cut640.png: The file is truncated: the PNG data ends before the picture does"),
    "huge_png": ("huge.png", "Cannot load huge.png: The picture is too large: decoding its 60000 x 60000 pixels would "
                             "need more than the 1024 MiB of memory allowed"),
    "not_a_picture": ("notes.png", "Cannot load notes.png: The file is not a picture in any format this page reads "
                                   "(PNG, JPEG, GIF, BMP)"),
}


# Refused with the sentence skyloom-cli convert gives for the same file; the page works on afterwards.
SAME_REFUSAL = {
    "jpeg_cut": "cut640.jpg",
    "jpeg_huge": "huge.jpg",
    "jpeg_error_exit": "precision12.jpg",
    "jpeg_warning": "damaged640.jpg",
}


def desktop_refusal(cli, picture, folder):
    """The reason skyloom-cli convert gives for refusing `picture`."""
    done = subprocess.run([cli, "convert", "-q", picture, "-o", os.path.join(folder, "refused.BTG")],
                          capture_output=True, text=True)
    prefix = f"skyloom-cli: {picture}: "
    if done.returncode == 0 or not done.stderr.startswith(prefix):
        raise SystemExit(f"skyloom-cli convert did not refuse {picture}: {done.stderr!r}")
    return done.stderr[len(prefix):].strip()


def desktop_background(cli, picture, folder):
    out = os.path.join(folder, "expected.BTG")
    subprocess.run([cli, "convert", "-q", picture, "-o", out], check=True)
    with open(out, "rb") as file:
        return file.read()


def differing_pixels(shown, expected):
    return sum(1 for k in range(0, len(expected), 4) if shown[k:k + 3] != expected[k:k + 3])


def check_background(browser, cli, picture, name, folder, failures):
    """Create Background, Save Background, and the download against the desktop's file."""
    browser.menu("mnuEdit", "mnuEditUndo")
    browser.idle()
    saved_name, saved = browser.save_background()
    expected = desktop_background(cli, picture, folder)
    if saved_name != name:
        failures.append(f"the download is named {saved_name}, not {name}")
    if saved != expected:
        failures.append(f"the page saved {len(saved)} bytes (SHA-256 {hashlib.sha256(saved).hexdigest()[:16]}), "
                        f"skyloom-cli convert {len(expected)} (SHA-256 {hashlib.sha256(expected).hexdigest()[:16]})")
    vertices, polygons = browser.text("Text1(2)"), browser.text("Text1(3)")
    if vertices != "Vertices: 1332" or not polygons.startswith("Polygons: "):
        failures.append(f"the counters read {vertices!r} and {polygons!r}")


def run(case, arguments, browser, server, folder):
    failures = []
    kind, _, row = case.partition(".")
    fixtures = arguments.fixtures
    browser.open_page(server.url)
    if kind == "SameBytes":
        fixture = SAME_BYTES[row]
        if fixture is None:
            picture = os.path.join(arguments.page, "galaxy.jpg")
            check_background(browser, arguments.cli, picture, "galaxy.BTG", folder, failures)
            return failures
        picture = os.path.join(fixtures, fixture)
        browser.load_image(picture)
        browser.wait_until(f"document.getElementById('Text2').value === 'Image: {fixture}' || "
                           "document.getElementById('message').open", "the picture loaded")
        if browser.evaluate("document.getElementById('message').open"):
            return [f"the page refused the picture: {browser.message()}"]
        browser.idle()
        with open(picture + ".area", "rb") as file:
            expected_area = file.read()
        different = differing_pixels(browser.shown_area(), expected_area)
        if different:
            failures.append(f"{different} of the 307200 pixels the picture area shows differ from the desktop's")
        check_background(browser, arguments.cli, picture, os.path.splitext(fixture)[0] + ".BTG", folder, failures)
    elif kind == "Refused":
        fixture, sentence = REFUSED[row]
        before = browser.shown_area()
        browser.load_image(os.path.join(fixtures, fixture))
        shown = browser.message()
        browser.idle()
        if shown != sentence:
            failures.append(f"the message reads {shown!r}, not {sentence!r}")
        if browser.text("Text2") != "Image:":
            failures.append(f"the Image box changed to {browser.text('Text2')!r}")
        if browser.shown_area() != before:
            failures.append("the picture area changed")
    elif kind == "SameRefusal":
        fixture = SAME_REFUSAL[row]
        picture = os.path.join(fixtures, fixture)
        sentence = f"Cannot load {fixture}: {desktop_refusal(arguments.cli, picture, folder)}"
        before = browser.shown_area()
        browser.load_image(picture)
        shown = browser.message()
        browser.idle()
        if shown != sentence:
            failures.append(f"the message reads {shown!r}, not {sentence!r}")
        if browser.shown_area() != before:
            failures.append("the picture area changed")
        # The module is whole after the decoder left it: the galaxy it still shows makes its background.
        check_background(browser, arguments.cli, os.path.join(arguments.page, "galaxy.jpg"), "galaxy.BTG", folder,
                         failures)
    elif kind == "Drop":
        if row == "one_picture":
            picture = os.path.join(fixtures, "waves640.png")
            browser.drop_files([picture])
            browser.wait_until("document.getElementById('Text2').value === 'Image: waves640.png'", "the dropped picture")
            browser.idle()
            check_background(browser, arguments.cli, picture, "waves640.BTG", folder, failures)
        else:
            browser.drop_files([os.path.join(fixtures, "waves640.png"), os.path.join(fixtures, "waves640.bmp")])
            shown = browser.message()
            if shown != "Cannot load 2 files at once: Drop one picture file at a time":
                failures.append(f"the message reads {shown!r}")
            if browser.text("Text2") != "Image:":
                failures.append("the Image box changed")
    else:
        raise SystemExit(f"no case {case}")
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--page", required=True)
    parser.add_argument("--fixtures", required=True)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--case", required=True)
    arguments = parser.parse_args()
    # Where the page or the browser is missing the case cannot run; ./dev test makes both, and says so
    # with SKYLOOM_PAGE_TESTS=required, under which a missing one fails.
    chromium = page_driver.find_chromium()
    missing = None
    if not os.path.isfile(os.path.join(arguments.page, "skyloom.wasm")):
        missing = f"the page is not built in {arguments.page}: run ./dev web"
    elif chromium is None:
        missing = "Chromium is not installed (Debian's package chromium)"
    if missing:
        print(f"{arguments.case}: cannot run: {missing}")
        return 1 if os.environ.get("SKYLOOM_PAGE_TESTS") == "required" else 77
    server = page_driver.PageServer(arguments.page)
    browser = page_driver.Browser(chromium)
    try:
        with tempfile.TemporaryDirectory(prefix="skyloom-page-test-") as folder:
            failures = run(arguments.case, arguments, browser, server, folder)
    finally:
        browser.close()
        server.close()
    for failure in failures:
        print(f"{arguments.case}: {failure}")
    if browser.console:
        print(f"{arguments.case}: the page's console: {browser.console}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
