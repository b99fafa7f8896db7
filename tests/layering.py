#!/usr/bin/env python3
"""Fails when a folder includes a header of a folder library it does not name.

Reads the allowed graph the build wrote (build/layering.txt, "folder: folders it may use") and every
#include "folder/file.h" in the product folders. A header counts with what it includes in turn: a file
that includes model/x.h, which includes report/y.h, uses report/ as well.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def read_graph(path):
    graph = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            if ":" not in line:
                continue
            folder, deps = line.split(":", 1)
            graph[folder.strip()] = set(deps.split())
    return graph


def folder_of(path, folders):
    best = None
    for folder in folders:
        if path.startswith(folder + "/") and (best is None or len(folder) > len(best)):
            best = folder
    return best


def main():
    source, layering = sys.argv[1], sys.argv[2]
    graph = read_graph(layering)
    folders = sorted(graph)
    includes = {}  # file (relative to the source root) -> headers it includes

    def scan(rel):
        if rel not in includes:
            try:
                with open(os.path.join(source, rel), encoding="utf-8", errors="replace") as f:
                    includes[rel] = INCLUDE.findall(f.read())
            except OSError:
                includes[rel] = []
        return includes[rel]

    faults = []
    for folder in folders:
        directory = os.path.join(source, folder)
        for name in sorted(os.listdir(directory)):
            if not name.endswith((".h", ".cpp", ".c")):
                continue
            rel = folder + "/" + name
            allowed = graph[folder] | {folder}
            # Walk the headers this file reaches; report the first chain that leaves the allowed folders.
            seen = set()
            stack = [(h, [rel, h]) for h in scan(rel)]
            while stack:
                header, chain = stack.pop()
                owner = folder_of(header, folders)
                if owner is None or header in seen:
                    continue
                seen.add(header)
                if owner not in allowed:
                    faults.append("%s: %s is in %s/, which %s/ does not name (add it to the DEPS of %s/ "
                                  "if the layering allows it)" % (rel, " -> ".join(chain[1:]), owner, folder, folder))
                    continue
                stack.extend((h, chain + [h]) for h in scan(header))
    for fault in faults:
        print(fault)
    if faults:
        print("%d include(s) cross the layering written in the top CMakeLists.txt" % len(faults))
        return 1
    print("layering: %d folders, every include within the libraries each names" % len(folders))
    return 0


if __name__ == "__main__":
    sys.exit(main())
