#!/usr/bin/env python3
"""Picks a small seed set from a libFuzzer merge: greedily, the inputs that
bring the most code edges, at most MAX of them.

    pick_seeds.py CONTROL_FILE OUT_DIR MAX

CONTROL_FILE is what `-merge=1 -merge_control_file=FILE` leaves behind: the
input files, then for each input its features (FT) and the edges it was the
first to reach (COV), smallest inputs first."""
import hashlib
import os
import shutil
import sys


def read_control(path):
    with open(path, encoding="utf-8", errors="surrogateescape") as f:
        lines = f.read().split("\n")
    count = int(lines[0])
    files = lines[2:2 + count]
    edges = {}
    for line in lines[2 + count:]:
        parts = line.split()
        if len(parts) >= 2 and parts[0] == "COV":
            edges[int(parts[1])] = set(parts[2:])
    return files, edges


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    files, edges = read_control(sys.argv[1])
    out, limit = sys.argv[2], int(sys.argv[3])
    wanted = set().union(*edges.values()) if edges else set()
    chosen, covered = [], set()
    while len(chosen) < limit and covered != wanted:
        # Most new edges first; among equals the smaller input.
        best = max(edges, key=lambda i: (len(edges[i] - covered), -os.path.getsize(files[i])))
        if not edges[best] - covered:
            break
        chosen.append(best)
        covered |= edges[best]
    os.makedirs(out, exist_ok=True)
    for i in chosen:
        with open(files[i], "rb") as f:
            name = hashlib.sha1(f.read()).hexdigest()
        shutil.copyfile(files[i], os.path.join(out, name))
    print(f"{len(chosen)} inputs reach {len(covered)} of {len(wanted)} edges")


if __name__ == "__main__":
    main()
