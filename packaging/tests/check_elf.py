#!/usr/bin/python3
"""Checks the programs and shared objects in the folders given (not their
subfolders) as a Debian packager and an attacker would look at them, with
readelf:

  - run paths: no empty entry and none relative to the current folder (the
    loader reads both as "look where the user started the program"); each
    is absolute or starts at $ORIGIN, and names a folder that exists;
  - hardening: position-independent programs, read-only relocations bound
    at start (RELRO with BIND_NOW), the stack protector, and fortified libc
    calls where the object makes any call that has a fortified form.

Usage: check_elf.py [--no-fortify] FOLDER...   Exit status 1 on any failure.
--no-fortify leaves out the fortified calls (the sanitizer builds, which
check the same and more in their own way)."""

import os
import re
import subprocess
import sys

# libc calls that _FORTIFY_SOURCE replaces by a checking __NAME_chk form.
FORTIFIABLE = {
    "memcpy", "memmove", "mempcpy", "memset", "stpcpy", "stpncpy", "strcat", "strcpy", "strncat", "strncpy",
    "sprintf", "snprintf", "vsprintf", "vsnprintf", "printf", "fprintf", "vprintf", "vfprintf", "dprintf",
    "read", "pread", "pread64", "readlink", "readlinkat", "getcwd", "realpath", "fgets", "fread", "wcscpy",
    "wmemcpy", "wmemset", "recv", "recvfrom", "ttyname_r", "getlogin_r", "gethostname", "confstr",
}


def readelf(*args):
    out = subprocess.run(["readelf", "-W", *args], capture_output=True, text=True)
    return out.stdout if out.returncode == 0 else ""


def is_elf(path):
    try:
        with open(path, "rb") as f:
            return f.read(4) == b"\x7fELF"
    except OSError:
        return False


def imported_symbols(path):
    names = set()
    for line in readelf("--dyn-syms", path).splitlines():
        fields = line.split()
        # Num: Value Size Type Bind Vis Ndx Name
        if len(fields) >= 8 and fields[6] == "UND":
            names.add(fields[7].split("@")[0])
    return names


def check(path, fortify):
    problems = []
    dynamic = readelf("-d", path)
    header = readelf("-h", path)
    segments = readelf("-l", path)
    kind = re.search(r"Type:\s+(\w+)", header)
    kind = kind.group(1) if kind else "?"

    for tag, value in re.findall(r"\((RPATH|RUNPATH)\)\s+Library (?:rpath|runpath): \[(.*)\]", dynamic):
        if "" in value.split(":"):
            problems.append(f"{tag} {value!r} has an empty entry (the current folder)")
        for entry in value.split(":"):
            if entry == "":
                continue
            elif not (entry.startswith("/") or entry.startswith("$ORIGIN") or entry.startswith("${ORIGIN}")):
                problems.append(f"{tag} entry {entry!r} is relative to the current folder")
            else:
                folder = re.sub(r"^\$\{?ORIGIN\}?", os.path.dirname(os.path.abspath(path)), entry)
                if not os.path.isdir(folder):
                    problems.append(f"{tag} entry {entry!r} names no folder ({folder})")

    flags = " ".join(re.findall(r"\(FLAGS(?:_1)?\)\s+Flags: (.*)", dynamic))
    is_program = os.access(path, os.X_OK) and not path.endswith(".so") and ".so." not in os.path.basename(path)
    if is_program and not (kind == "DYN" and "PIE" in flags.split()):
        problems.append(f"not a position-independent program (type {kind}, flags {flags!r})")
    if "GNU_RELRO" not in segments:
        problems.append("no RELRO segment")
    if "BIND_NOW" not in flags.split() and "NOW" not in flags.split():
        problems.append(f"relocations are not bound at start (flags {flags!r})")

    imports = imported_symbols(path)
    if "__stack_chk_fail" not in imports:
        problems.append("no stack protector (__stack_chk_fail is never called)")
    if fortify:
        fortified = {s for s in imports if s.startswith("__") and s.endswith("_chk") and s != "__stack_chk_fail"}
        plain = imports & FORTIFIABLE
        if plain and not fortified:
            problems.append(f"no fortified call, though it calls {', '.join(sorted(plain)[:5])}")
    return problems


def main(argv):
    fortify = "--no-fortify" not in argv
    folders = [a for a in argv if not a.startswith("--")]
    if not folders:
        print(__doc__, file=sys.stderr)
        return 2
    failed = False
    seen = 0
    for folder in folders:
        for name in sorted(os.listdir(folder)):
            path = os.path.join(folder, name)
            if os.path.islink(path) or not os.path.isfile(path) or not is_elf(path):
                continue
            seen += 1
            problems = check(path, fortify)
            for p in problems:
                print(f"FAIL {path}: {p}")
            if not problems:
                print(f"ok   {path}")
            failed = failed or bool(problems)
    if seen == 0:
        print(f"FAIL no ELF file in {' '.join(folders)}")
        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
