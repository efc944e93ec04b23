#!/usr/bin/env python3
"""Sums up hyperfine rounds: the median of all runs of each command, and the median of the rounds' ratios
to the Qt Core program that only starts, measured in the same rounds.
    rounds_summary.py WIDTH ROUND.json...   (WIDTH: the column of the commands' names)"""
import collections, json, statistics, sys

peer = "Qt Core program that only starts"
width = int(sys.argv[1])
paths = sys.argv[2:]
times = collections.defaultdict(list)
ratios = collections.defaultdict(list)
for path in paths:
    results = json.load(open(path))["results"]
    medians = {r["command"]: statistics.median(r["times"]) for r in results}
    for r in results:
        times[r["command"]] += r["times"]
        ratios[r["command"]].append(medians[r["command"]] / medians[peer])
print()
print(f"{len(paths)} rounds; the median of all runs, and the median of the rounds' ratios to the")
print("Qt Core program that only starts (lowest and highest round beside it):")
for command, all_times in times.items():
    r = ratios[command]
    print(f"  {command:<{width}} {1000 * statistics.median(all_times):7.2f} ms  "
          f"{statistics.median(r):5.2f} x  ({min(r):.2f}-{max(r):.2f})")
