#!/usr/bin/env python3
"""Lists a GoogleTest program's tests and writes a CTest script that runs them in small groups, one process each.

One process per test made the unit run start a thousand processes, and each start of the sanitizer builds' programs
costs about a second of processor time (loading and relocating a large program, registering its globals), more than
most tests take. A group is a run of tests from one suite, or of whole small suites next to each other, of at most
--group-size tests; every test stays in exactly one group, whatever tests are added or renamed, and a failing test
still names its group and prints its own name in the output.

    corvane_test_groups.py <program> <ctest file> <group size> <labels> <filter> <alone>

<alone>: a regular expression; the tests of suites whose names it finds each run in a process of their own (tests
that take long enough to want a core each).
"""
import re
import subprocess
import sys


def list_tests(program, gtest_filter):
    args = [program, "--gtest_list_tests"]
    if gtest_filter:
        args.append("--gtest_filter=" + gtest_filter)
    listing = subprocess.run(args, check=True, capture_output=True, text=True, timeout=120).stdout
    suites = []
    for line in listing.splitlines():
        if not line.strip() or line.startswith("Running main()"):
            continue
        name = line.split("#", 1)[0].strip()
        if not line.startswith(" "):
            suites.append((name.rstrip("."), []))
        elif suites:
            suites[-1][1].append(name)
    return [(suite, tests) for suite, tests in suites if tests]


def groups_of(suites, size, alone):
    groups = []
    current = []
    for suite, tests in suites:
        if alone and re.search(alone, suite):
            if current:
                groups.append(current)
                current = []
            for index, test in enumerate(tests):
                groups.append([(suite, [test], (index + 1, len(tests)))])
            continue
        if len(tests) > size:
            if current:
                groups.append(current)
                current = []
            # Parts of even length: nine tests make parts of five and four, not of eight and one.
            parts = (len(tests) + size - 1) // size
            length = (len(tests) + parts - 1) // parts
            for part in range(parts):
                chunk = tests[part * length:(part + 1) * length]
                groups.append([(suite, chunk, (part + 1, parts))])
            continue
        if sum(len(t) for _, t, _ in current) + len(tests) > size:
            groups.append(current)
            current = []
        current.append((suite, tests, None))
    if current:
        groups.append(current)
    return groups


def group_name(group):
    suite, _, part = group[0]
    if part and len(group[0][1]) == 1:
        return f"{suite}.{group[0][1][0]}"
    if part:
        return f"{suite}.part_{part[0]}_of_{part[1]}"
    if len(group) == 1:
        return f"{suite}"
    return f"{suite}..{group[-1][0]}"


def cmake_quoted(text):
    return "[==[" + text + "]==]"


def main():
    program, ctest_file, size, labels, gtest_filter, alone = sys.argv[1:7]
    groups = groups_of(list_tests(program, gtest_filter), int(size), alone)
    lines = []
    for group in groups:
        name = group_name(group)
        names = []
        for suite, tests, part in group:
            names += [f"{suite}.{test}" for test in tests]
        for test in names:
            if re.search(r"[:*?\s]", test):
                sys.exit(f"{test}: a name a filter cannot hold")
        command = [program, "--gtest_filter=" + ":".join(names)]
        lines.append("add_test(" + " ".join(cmake_quoted(a) for a in [name] + command) + ")")
        lines.append(f"set_tests_properties({cmake_quoted(name)} PROPERTIES LABELS {cmake_quoted(labels)})")
    with open(ctest_file, "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
