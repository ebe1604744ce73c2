#!/usr/bin/env python3
"""Fails when a file of src/ includes a folder above its own.

The folders of src/ are layers, listed bottom first in src/layers.txt. A file
may include files of its own folder and of the folders below it. Every
violation is printed as "file:line: ..." with the rule it breaks; the exit
status is 1 when there is one, 2 when the tree itself cannot be checked.

    python3 tools/check-layers.py [--root SRC]
"""

import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_SUFFIXES = ('.h', '.hpp', '.cpp', '.inc')


def read_layers(root):
    path = os.path.join(root, 'layers.txt')
    try:
        with open(path, encoding='utf-8') as f:
            lines = [line.strip() for line in f]
    except OSError as e:
        raise SystemExit(f'check-layers: cannot read {path}: {e.strerror}') from None
    layers = [line for line in lines if line and not line.startswith('#')]
    if len(set(layers)) != len(layers):
        raise SystemExit(f'check-layers: {path} names a folder twice')
    return layers


def may_use(layers, folder):
    below = layers[:layers.index(folder) + 1]
    return ', '.join(below)


def check(root):
    layers = read_layers(root)
    rank = {name: k for k, name in enumerate(layers)}
    problems = []

    folders = sorted(d for d in os.listdir(root) if os.path.isdir(os.path.join(root, d)))
    for folder in folders:
        if folder not in rank:
            problems.append(f'{os.path.join(root, folder)}: a folder that layers.txt does not place '
                            f'(add it to the list where it belongs)')

    for folder in folders:
        if folder not in rank:
            continue
        for dirpath, _, files in os.walk(os.path.join(root, folder)):
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(dirpath, name)
                with open(path, encoding='utf-8', errors='replace') as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        included = m.group(1)
                        where = f'{path}:{number}: includes "{included}"'
                        if '..' in included.split('/'):
                            problems.append(f'{where}: an include reaches out by "..": '
                                            f'name the folder from src/')
                            continue
                        if '/' not in included:
                            continue  # beside the file, in its own folder
                        target = included.split('/')[0]
                        if target not in rank:
                            if os.path.exists(os.path.join(root, included)):
                                problems.append(f'{where}: "{target}" is not a layer of layers.txt')
                            continue  # not ours (a library's header)
                        if rank[target] > rank[folder]:
                            problems.append(f'{where}: {folder}/ may use only {may_use(layers, folder)} '
                                            f'({target}/ is above it)')
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument('--root', default=os.path.join(here, '..', 'src'), help='the src folder')
    args = parser.parse_args()
    root = os.path.relpath(args.root)
    if not os.path.isdir(root):
        print(f'check-layers: no folder {root}', file=sys.stderr)
        return 2
    problems = check(root)
    for p in problems:
        print(p)
    if problems:
        print(f'check-layers: {len(problems)} include(s) against the layers of {root}/layers.txt')
        return 1
    print(f'check-layers: every include of {root} points down')
    return 0


if __name__ == '__main__':
    sys.exit(main())
