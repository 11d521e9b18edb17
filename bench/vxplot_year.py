#!/usr/bin/env python3
"""Time and memory of vxplot over a year of recordings.

Writes a year of 5-minute recordings of eight servers (288 utilization lines a day, the volume lines of every
fourth run, five volumes a server) into a temporary folder, runs vxplot on all 365 days to an SVG picture under
/usr/bin/time -v, and prints the elapsed time, the largest resident size and the sizes of the input and the
picture. The folder is removed afterwards.

    bench/vxplot_year.py [build/tools/vxplot]
"""
import datetime
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

SERVERS = [f"FS{n}" for n in range(1, 9)]
VOLUMES = ["SYS", "VOL1", "VOL2", "VOL3", "VOL4"]


def number(value):
    text = f"{value:.7g}"
    if text.startswith("0."):
        text = text[1:]
    return (" " if value >= 0 else "") + text + " "


def write_day(folder, day, rng):
    stamp_date = day.strftime("%m-%d-%Y")
    cpu, vol = [], []
    for run in range(288):
        seconds = run * 300 + 7
        stamp = f'"{stamp_date}","{seconds // 3600:02d}:{seconds // 60 % 60:02d}:{seconds % 60:02d}"'
        fields = [stamp]
        figures = {}
        for s in SERVERS:
            connections = rng.choice([-1] + [rng.uniform(0, 120)] * 30)
            figures[s] = connections
            fields.append(f'"{s}",{number(rng.randint(0, 100))},{number(connections)}')
        cpu.append(",".join(fields) + "\r\n")
        if run % 4 == 3:
            for s in SERVERS:
                line = [stamp, s, number(figures[s])]
                for v in VOLUMES:
                    line += [v, number(rng.randint(0, 30000)), number(round(rng.uniform(0, 4000), 2))]
                vol.append(",".join(line) + "\r\n")
    name = day.strftime("%m%d%y")
    with open(os.path.join(folder, name + ".CPU"), "w", newline="") as f:
        f.writelines(cpu)
    with open(os.path.join(folder, name + ".VOL"), "w", newline="") as f:
        f.writelines(vol)
    return name


def main():
    vxplot = sys.argv[1] if len(sys.argv) > 1 else "build/tools/vxplot"
    rng = random.Random(1992)
    folder = tempfile.mkdtemp(prefix="vxplot-year-")
    try:
        first = datetime.date(2026, 1, 1)
        days = [write_day(folder, first + datetime.timedelta(days=n), rng) for n in range(365)]
        size = sum(os.path.getsize(os.path.join(folder, f)) for f in os.listdir(folder))
        picture = os.path.join(folder, "year.svg")
        run = subprocess.run(["/usr/bin/time", "-v", vxplot, "--dir", folder, "--out", picture] + days,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        report = run.stderr
        elapsed = re.search(r"Elapsed \(wall clock\) time.*: (\S+)", report).group(1)
        rss = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", report).group(1))
        print(f"recordings: 365 days, 8 servers, {size / 1e6:.1f} MB")
        print(f"vxplot exit status {run.returncode}, elapsed {elapsed}, largest resident size {rss / 1024:.0f} MB")
        if os.path.exists(picture):
            print(f"picture: {os.path.getsize(picture) / 1e6:.1f} MB")
        if run.returncode != 0:
            print(report[-2000:])
    finally:
        shutil.rmtree(folder)


if __name__ == "__main__":
    main()
