#!/usr/bin/env python3
"""Checks the include arrows of manager/ against the rooms' own rules.

Each folder of manager/ is a room whose CMakeLists.txt says on its first line what the room may
include ("...: may include manager/, manager/views/."). Every room may include itself, common/
(but common/qt/) and platform/; a qt/ folder may also include its parent and what its parent may.
Qt headers appear only in qt/ folders, and no room includes the engine. On top of the rules, no
two rooms may include each other. Prints every arrow that breaks a rule and exits 1 if there is one.

Usage: include_rules.py <source root>
"""

import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.MULTILINE)
RULE = re.compile(r'may include (.*)\.\s*$')


def room_of(path):
    """The folder of a path below the source root, as "manager/views/" (with its slash)."""
    return str(pathlib.PurePosixPath(path).parent) + "/"


def rules(root, room):
    """What `room` may include, from the first line of its CMakeLists.txt."""
    cmake = root / room / "CMakeLists.txt"
    first = cmake.read_text(encoding="utf-8").splitlines()[0] if cmake.exists() else ""
    found = RULE.search(first)
    if not found:
        sys.exit(f"{cmake}: the first line does not say what the folder may include")
    allowed = set()
    for item in re.split(r",\s*|\s+and\s+", found.group(1)):
        item = item.strip()
        if item.startswith("all of "):
            allowed.add(item[len("all of "):] + "**")
        elif item:
            allowed.add(item)
    if room.endswith("/qt/"):
        parent = room[: -len("qt/")]
        allowed |= {parent} | rules(root, parent)
    return allowed


def permitted(room, target, allowed):
    if target == room or target.startswith(("platform/",)):
        return True
    if target.startswith("common/") and not target.startswith("common/qt/"):
        return True
    for rule in allowed:
        if rule.endswith("**") and target.startswith(rule[:-2]):
            return True
        if target == rule:
            return True
    return False


def main():
    root = pathlib.Path(sys.argv[1]).resolve()
    faults = []
    arrows = {}
    rule_cache = {}
    for source in sorted((root / "manager").rglob("*")):
        if source.suffix not in (".h", ".cpp"):
            continue
        relative = source.relative_to(root).as_posix()
        room = room_of(relative)
        in_qt = "/qt/" in "/" + room
        if room not in rule_cache:
            rule_cache[room] = rules(root, room)
        for kind, name in INCLUDE.findall(source.read_text(encoding="utf-8")):
            if kind == "<":
                if re.match(r"Q[A-Za-z]|qt", name) and not in_qt:
                    faults.append(f"{relative}: a Qt header <{name}> outside a qt/ folder")
                continue
            if name.startswith(("engine/", "tests/")):
                faults.append(f"{relative}: includes {name}")
                continue
            if not name.startswith(("manager/", "common/", "platform/")):
                continue
            target = room_of(name)
            if target != room:
                arrows.setdefault((room, target), relative + " -> " + name)
            if not permitted(room, target, rule_cache[room]):
                faults.append(f"{relative}: {room} may not include {name}")
    for (source, target), example in sorted(arrows.items()):
        if source < target and (target, source) in arrows:
            faults.append(f"{source} and {target} include each other: {example}; "
                          f"{arrows[(target, source)]}")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
