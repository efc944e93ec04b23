"""The page's times in headless Chromium, beside the native ones, and its transferred size.

    python3 bench/web/page_bench.py PAGE_DIR FIXTURES_DIR BUILD_DIR [ROUNDS]

PAGE_DIR is build/web, FIXTURES_DIR the folder make_page_fixtures wrote (build/release/tests/web/fixtures),
BUILD_DIR the release build (for skyloom-cli and bench_mesh). Prints medians of ROUNDS (default 15),
the page and the native figure of each row measured in the same run, one after the other.
"""

import gzip
import json
import os
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "web"))
import page_driver  # noqa: E402

# The browser's part of loading a picture, as the page does it: decoding the file, and reading it a strip
# of rows at a time over black.
READ_ROWS = """
(async () => {
  const file = document.getElementById('dlgCommonDialog').files[0];
  const start = performance.now();
  const bitmap = await createImageBitmap(file, {imageOrientation: 'none', colorSpaceConversion: 'none',
                                                premultiplyAlpha: 'premultiply'});
  const decoded = performance.now();
  const strip = new OffscreenCanvas(bitmap.width, 64);
  const context = strip.getContext('2d', {willReadFrequently: true, alpha: false});
  let sum = 0;
  for (let top = 0; top < bitmap.height; top += 64) {
    const rows = Math.min(64, bitmap.height - top);
    context.fillStyle = '#000';
    context.fillRect(0, 0, bitmap.width, rows);
    context.drawImage(bitmap, 0, top, bitmap.width, rows, 0, 0, bitmap.width, rows);
    sum += context.getImageData(0, 0, bitmap.width, rows).data[0];
  }
  bitmap.close();
  return [decoded - start, performance.now() - start];
})()
"""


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

        photo = os.path.join(fixtures, "photo4000x3000.jpg")
        browser.call("DOM.enable")
        document = browser.call("DOM.getDocument")["root"]["nodeId"]
        node = browser.call("DOM.querySelector", nodeId=document, selector="#dlgCommonDialog")["nodeId"]
        browser.call("DOM.setFileInputFiles", files=[photo], nodeId=node)
        # The change event starts a load that the page refuses at once; wait until it is over.
        browser.message()
        browser.idle()
        times = [browser.evaluate(READ_ROWS, await_promise=True) for _ in range(rounds)]
        print(f"12 MP JPEG, the browser's decode: median {statistics.median(t[0] for t in times):.1f} ms; "
              f"decode and every row read over black: {statistics.median(t[1] for t in times):.1f} ms")
    finally:
        browser.close()
        server.close()

    cli = os.path.join(build, "cli", "skyloom-cli")
    result = subprocess.run(["hyperfine", "-N", "--warmup", "2", "--runs", str(rounds), "--export-json", "/dev/stdout",
                             "--style", "none", f"{cli} convert -q {photo} -o /dev/null"],
                            check=True, capture_output=True, text=True)
    median = json.loads(result.stdout)["results"][0]["median"] * 1000
    print(f"skyloom-cli convert of the 12 MP JPEG, whole process: median {median:.1f} ms")
    bench = subprocess.run([os.path.join(build, "bench", "mesh", "bench_mesh"), "--benchmark_filter=BM_CreateBackground$",
                            f"--benchmark_repetitions={rounds}", "--benchmark_report_aggregates_only=true",
                            "--benchmark_format=json"], check=True, capture_output=True, text=True)
    native = next(b for b in json.loads(bench.stdout)["benchmarks"] if b["aggregate_name"] == "median")
    print(f"Create Background natively (bench_mesh BM_CreateBackground): median {native['real_time'] / 1000:.3f} ms"
          if native["time_unit"] == "us" else f"Create Background natively: {native['real_time']} {native['time_unit']}")


if __name__ == "__main__":
    main()
