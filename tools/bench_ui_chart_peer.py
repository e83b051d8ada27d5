#!/usr/bin/python3
"""Times python3-matplotlib (Agg) drawing the series of bench/bench_ui_chart.cpp to a
1024 by 768 PNG: one line of N points, axes, labels and a title, as our Time XY graph draws
it. Prints the median of the runs in milliseconds.

    tools/bench_ui_chart_peer.py [points] [runs] [out.png]
"""
import math
import statistics
import sys
import time

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402


def series(n):
    # the benchmark's series: epoch seconds at 1 s, a sine of one orbit
    x = [457000000.0 + i for i in range(n)]
    y = [7000.0 * math.sin(i * 2.0 * math.pi / 5400.0) for i in range(n)]
    return x, y


def main():
    n = int(sys.argv[1]) if len(sys.argv) > 1 else 100000
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    out = sys.argv[3] if len(sys.argv) > 3 else "/tmp/bench_ui_chart_peer.png"
    x, y = series(n)
    times = []
    for _ in range(runs):
        t0 = time.perf_counter()
        fig = plt.figure(figsize=(10.24, 7.68), dpi=100)
        ax = fig.add_subplot(1, 1, 1)
        ax.plot(x, y, color="red", linewidth=1, antialiased=False)
        ax.set_xlim(x[0], x[-1])
        ax.set_title("Satellite-sat:  Position")
        ax.set_xlabel("Time")
        ax.set_ylabel("Position")
        ax.legend(["x"], loc="upper right")
        fig.savefig(out, format="png")
        plt.close(fig)
        times.append((time.perf_counter() - t0) * 1000.0)
    print("matplotlib Agg, %d points, 1024x768 PNG: median %.2f ms over %d runs" % (n, statistics.median(times), runs))


if __name__ == "__main__":
    main()
