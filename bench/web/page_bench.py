"""The page's times in headless Chromium, beside the native ones, and its transferred size.

    python3 bench/web/page_bench.py PAGE_DIR FIXTURES_DIR BUILD_DIR [ROUNDS]

PAGE_DIR is build/web, FIXTURES_DIR the folder make_page_fixtures wrote (build/release/tests/web/fixtures),
BUILD_DIR the release build (for bench_picture and bench_mesh). Prints medians of ROUNDS (default 15),
the page and the native figure of each row measured in the same run, one after the other. The 12 MP
photographs are bench_picture's own, loaded by the page and by the desktop's LoadPicture alike.
"""

import gzip
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "web"))
import page_driver  # noqa: E402

# bench_picture's 12-megapixel photographs, the JPEG decoded at a quarter of its size.
PHOTOS = ("photo12.jpg", "photo12.png")


def transferred_size(page):
    total = 0
    rows = []
    for name in sorted(os.listdir(page)):
        with open(os.path.join(page, name), "rb") as file:
            data = file.read()
        packed = len(gzip.compress(data, 9))
        rows.append((name, len(data), packed))
        total += packed
    return rows, total


def main():
    page, fixtures, build = (os.path.abspath(path) for path in sys.argv[1:4])
    rounds = int(sys.argv[4]) if len(sys.argv) > 4 else 15
    rows, total = transferred_size(page)
    for name, size, packed in rows:
        print(f"{name:14} {size:9} bytes, {packed:8} gzip -9")
    print(f"{'the page':14} {total:9} bytes gzip -9 in all ({total / 1024:.1f} KiB)")

    pictures = tempfile.mkdtemp(prefix="skyloom-page-bench-")
    subprocess.run([os.path.join(build, "bench", "picture", "bench_picture"), "--write-fixtures", pictures],
                   check=True, capture_output=True)
    server = page_driver.PageServer(page)
    browser = page_driver.Browser(page_driver.find_chromium(), deadline=300)
    try:
        browser.open_page(server.url)
        for _ in range(rounds):
            browser.menu("mnuEdit", "mnuEditUndo")
            browser.idle()
        create = browser.evaluate("performance.getEntriesByName('Create Background').map(e => e.duration)")
        module = browser.evaluate("performance.getEntriesByName('Create Background in the module').map(e => e.duration)")
        print(f"Create Background, the module's call alone: median {statistics.median(module):.2f} ms "
              "(the browser's clock counts in steps of 0.1 ms)")
        print(f"Create Background in the page: median {statistics.median(create):.2f} ms of {len(create)} "
              "(the command: sampling, triangulation, wireframe, counters and drawing the area on the canvas)")

        for done in range(1, rounds + 1):
            browser.load_image(os.path.join(fixtures, "waves640.png"))
            browser.wait_until(f"performance.getEntriesByName('Load Image').length === {done}", "the load's end")
        load = browser.evaluate("performance.getEntriesByName('Load Image').map(e => e.duration)")
        print(f"Load Image of a 640 x 480 PNG in the page: median {statistics.median(load):.2f} ms")

        photos = {}
        for name in PHOTOS:
            path = os.path.join(pictures, name)
            browser.evaluate("performance.clearMeasures('Load Image')")
            for done in range(1, rounds + 1):
                browser.load_image(path)
                browser.wait_until(f"performance.getEntriesByName('Load Image').length === {done}", "the load's end")
            if browser.evaluate("document.getElementById('message').open"):
                raise SystemExit(f"the page refused {name}: {browser.message()}")
            photos[name] = browser.evaluate("performance.getEntriesByName('Load Image').map(e => e.duration)")
    finally:
        browser.close()
        server.close()

    for name in PHOTOS:
        loaded = subprocess.run([os.path.join(build, "bench", "picture", "bench_picture"),
                                 f"--benchmark_filter=^LoadPicture/{name}/", "--benchmark_format=json"],
                                check=True, capture_output=True, text=True,
                                env={**os.environ, "SKYLOOM_BENCH_PICTURES": pictures})
        native = next(b for b in json.loads(loaded.stdout)["benchmarks"] if b.get("aggregate_name") == "median")
        page_median = statistics.median(photos[name])
        print(f"Load Image of the 12 MP {name}: the page {page_median:.1f} ms, the desktop's LoadPicture "
              f"{native['real_time']:.1f} {native['time_unit']}: {page_median / native['real_time']:.2f} times")
    bench = subprocess.run([os.path.join(build, "bench", "mesh", "bench_mesh"), "--benchmark_filter=BM_CreateBackground$",
                            f"--benchmark_repetitions={rounds}", "--benchmark_report_aggregates_only=true",
                            "--benchmark_format=json"], check=True, capture_output=True, text=True)
    native = next(b for b in json.loads(bench.stdout)["benchmarks"] if b["aggregate_name"] == "median")
    print(f"Create Background natively (bench_mesh BM_CreateBackground): median {native['real_time'] / 1000:.3f} ms"
          if native["time_unit"] == "us" else f"Create Background natively: {native['real_time']} {native['time_unit']}")
    shutil.rmtree(pictures, ignore_errors=True)


if __name__ == "__main__":
    main()
