#!/usr/bin/env python3
"""Memory of a process tree, three ways, as JSON on standard output.

    tree-memory.py PID...

  pss_kib     sum of Pss over the processes (smaps_rollup). Shared pages are
              divided among every process on the machine that maps them, so
              this drops when unrelated processes map the same libraries.
  uss_kib     sum of Private_Clean + Private_Dirty: pages only one process maps.
  unique_kib  the physical pages that the tree maps, each counted once however
              many of its processes map it (page frame numbers from
              /proc/PID/pagemap): what the tree occupies on its own, whatever
              else runs. Needs root (otherwise the kernel hides frame numbers,
              and this is null).
  by_name     the same count for each command name's processes (pages that
              processes of two names share count in both).
"""
import json
import os
import struct
import sys

PAGE = os.sysconf("SC_PAGE_SIZE")
PRESENT = 1 << 63
PFN_MASK = (1 << 55) - 1


def rollup(pid, field):
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def resident_ranges(pid):
    """Address ranges of the mappings that have resident pages."""
    ranges = []
    start = end = None
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            head = line.split(None, 1)[0]
            if "-" in head and not head.endswith(":"):
                low, high = head.split("-")
                start, end = int(low, 16), int(high, 16)
            elif head == "Rss:" and int(line.split()[1]) > 0:
                ranges.append((start, end))
    return ranges


def frames(pid):
    found = set()
    fd = os.open(f"/proc/{pid}/pagemap", os.O_RDONLY)
    try:
        for start, end in resident_ranges(pid):
            first = start // PAGE
            count = (end - start) // PAGE
            # Read in slices: a mapping may be large and mostly not resident.
            for offset in range(0, count, 65536):
                n = min(65536, count - offset)
                data = os.pread(fd, n * 8, (first + offset) * 8)
                for (entry,) in struct.iter_unpack("<Q", data):
                    if entry & PRESENT:
                        found.add(entry & PFN_MASK)
    finally:
        os.close(fd)
    return found


def main(pids):
    pss = uss = 0
    every = set()
    by_name = {}
    for pid in pids:
        try:
            with open(f"/proc/{pid}/comm") as f:
                name = f.read().strip()
            its_pss = rollup(pid, "Pss")
            its_uss = rollup(pid, "Private_Clean") + rollup(pid, "Private_Dirty")
            mapped = frames(pid)
        except (FileNotFoundError, ProcessLookupError):
            # Ended since the tree was walked: none of its figures count.
            continue
        pss += its_pss
        uss += its_uss
        every |= mapped
        by_name.setdefault(name, set()).update(mapped)
    # Without the privilege to see them, every frame number reads as 0.
    visible = not every <= {0}
    unique = len(every) * PAGE // 1024 if visible else None
    names = {name: len(found) * PAGE // 1024 for name, found in by_name.items()} if visible else None
    json.dump({"pss_kib": pss, "uss_kib": uss, "unique_kib": unique, "by_name_unique_kib": names}, sys.stdout)


if __name__ == "__main__":
    main([int(p) for p in sys.argv[1:]])
