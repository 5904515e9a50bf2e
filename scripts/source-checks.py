#!/usr/bin/env python3
"""Checks that keep the production sources in order; each exits 1 naming what it found.

  source-checks.py [--root DIR] function-size BUILD_DIR [--jobs N]
      clang-tidy 14's readability-function-size: no function of ours over 60 lines. Reads
      BUILD_DIR/compile_commands.json of a built tree (the moc headers must exist); a production
      .cpp the build leaves out (the Windows back end) is read for the MinGW-w64 target. Every
      source is read: one that cannot be is named, and the check exits 2.
  source-checks.py [--root DIR] file-size
      no .cpp or .h over 400 lines.
  source-checks.py [--root DIR] include-cycles
      no include cycle between folders: a file's folder is the nearest directory at or above
      it with a CMakeLists.txt, a library or a program (core/jpeg is a folder of its own,
      viewer/pages is part of viewer), an edge runs from it to the folder of every header it
      includes with quotes.

The production sources are the .cpp and .h files under FOLDERS; tests, benchmarks and fuzz
targets are not. Exit codes: 0 clean, 1 findings, 2 the check could not run.
"""

import argparse
import concurrent.futures
import json
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

FOLDERS = ("core", "layout", "pdf", "ui", "designer", "viewer",
           "register", "thumbnailer")
MAX_FUNCTION_LINES = 60
MAX_FILE_LINES = 400
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)


class CannotCheck(Exception):
    pass


def production_sources(root):
    """The production .cpp and .h files, as paths relative to the root, sorted."""
    found = []
    for folder in FOLDERS:
        for path in (root / folder).rglob("*"):
            if path.suffix in (".cpp", ".h") and path.is_file():
                found.append(path.relative_to(root))
    return sorted(found)


def is_production(relative):
    return relative.parts[0] in FOLDERS and relative.suffix in (".cpp", ".h")


def line_count(path):
    return len(path.read_text(encoding="utf-8", errors="replace").splitlines())


def check_file_size(root):
    findings = []
    for relative in production_sources(root):
        lines = line_count(root / relative)
        if lines > MAX_FILE_LINES:
            findings.append(f"{relative}: {lines} lines (at most {MAX_FILE_LINES})")
    return findings


# --- include cycles between folders ---

def built_folder(root, relative):
    """The folder a file is built in: the nearest directory at or above its own that holds a
    CMakeLists.txt (a library or a program), else its own directory. A program's folders by
    concern (viewer/pages) are part of it; a library under another (core/jpeg) stands alone."""
    folder = relative.parent
    while folder != Path(".") and not (root / folder / "CMakeLists.txt").is_file():
        folder = folder.parent
    return relative.parent if folder == Path(".") else folder


def include_edges(root):
    """{(from folder, to folder): [(file, included path)]} over the production sources."""
    edges = {}
    for relative in production_sources(root):
        source_folder = built_folder(root, relative)
        text = (root / relative).read_text(encoding="utf-8", errors="replace")
        for included in INCLUDE.findall(text):
            # Named from the root, as the build's single include directory has it, else
            # relative to the including file.
            for candidate in (root / included, root / relative.parent / included):
                if candidate.is_file():
                    target = built_folder(root, candidate.resolve().relative_to(root.resolve()))
                    if target != source_folder:
                        edges.setdefault((str(source_folder), str(target)), []).append(
                            (str(relative), included))
                    break
    return edges


def strongly_connected(nodes, successors):
    """Tarjan's components of the graph, each a sorted list, in a stable order."""
    index, low, stack, on_stack, components = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for next_node in successors.get(node, ()):
            if next_node not in index:
                visit(next_node)
                low[node] = min(low[node], low[next_node])
            elif next_node in on_stack:
                low[node] = min(low[node], index[next_node])
        if low[node] == index[node]:
            component = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.append(member)
                if member == node:
                    break
            components.append(sorted(component))

    for node in sorted(nodes):
        if node not in index:
            visit(node)
    return sorted(components)


def shortest_cycle(start, successors, members):
    """The shortest path from start back to itself inside one component."""
    paths = {start: [start]}
    queue = [start]
    for node in queue:
        for next_node in sorted(successors.get(node, ())):
            if next_node == start:
                return paths[node] + [start]
            if next_node in members and next_node not in paths:
                paths[next_node] = paths[node] + [next_node]
                queue.append(next_node)
    return [start]


def check_include_cycles(root):
    edges = include_edges(root)
    successors = {}
    for source, target in edges:
        successors.setdefault(source, set()).add(target)
    nodes = set(successors) | {target for targets in successors.values() for target in targets}
    findings = []
    for component in strongly_connected(nodes, successors):
        if len(component) < 2:
            continue
        members = set(component)
        cycle = shortest_cycle(component[0], successors, members)
        findings.append("include cycle: " + " -> ".join(cycle))
        for (source, target), uses in sorted(edges.items()):
            if source in members and target in members:
                file, included = uses[0]
                more = f" (and {len(uses) - 1} more)" if len(uses) > 1 else ""
                findings.append(f"  {source} -> {target}: {file} includes \"{included}\"{more}")
    return findings


# --- function sizes, by clang-tidy ---

# The MinGW-w64 cross compiler whose C++ headers the Windows back end is read with.
CROSS_COMPILER = "x86_64-w64-mingw32-g++"


def clang_tidy():
    for name in ("clang-tidy-14", "clang-tidy"):
        if shutil.which(name):
            return name
    raise CannotCheck("clang-tidy 14 is not installed (Debian package clang-tidy)")


def compiled_sources(root, build):
    """The production .cpp files the build compiles, once each."""
    database = build / "compile_commands.json"
    if not database.is_file():
        raise CannotCheck(f"{database} is missing: configure with CMAKE_EXPORT_COMPILE_COMMANDS=ON")
    sources = set()
    for entry in json.loads(database.read_text(encoding="utf-8")):
        path = Path(entry["directory"], entry["file"]).resolve()
        if path.is_relative_to(root):
            relative = path.relative_to(root)
            if is_production(relative):
                sources.add(relative)
    return sorted(sources)


def windows_arguments(root):
    """The compiler arguments that read a source as the Windows build does: clang for the
    MinGW-w64 target, with the cross compiler's C++ headers (clang 14 does not find them itself)."""
    if not shutil.which(CROSS_COMPILER):
        return None
    result = subprocess.run([CROSS_COMPILER, "-std=c++20", "-E", "-x", "c++", "-", "-v"],
                            input="", capture_output=True, text=True, check=False)
    search = result.stderr.partition("#include <...> search starts here:")[2]
    search = search.partition("End of search list.")[0]
    headers = [line.strip() for line in search.splitlines() if "/include/c++" in line]
    if result.returncode != 0 or not headers:
        return None
    return (["--target=x86_64-w64-mingw32", "-std=c++20", f"-I{root}"] +
            [f"-isystem{folder}" for folder in headers])


WARNING = re.compile(r"^(.+?):(\d+):\d+: warning: function '(.+?)' exceeds recommended size")
LINES_NOTE = re.compile(r"^.+?:\d+:\d+: note: (\d+) lines including")
ERROR = re.compile(r"^(?:(.+?):\d+:\d+: )?(?:fatal )?error: ", re.MULTILINE)


def tidy_findings(output, root):
    """'file:line: name has N lines' for every oversized function clang-tidy reported."""
    findings = []
    pending = None
    for line in output.splitlines():
        warning = WARNING.match(line)
        if warning:
            file = os.path.relpath(warning.group(1), root)
            pending = f"{file}:{warning.group(2)}: {warning.group(3)}"
            continue
        note = LINES_NOTE.match(line)
        if note and pending:
            findings.append(f"{pending} has {note.group(1)} lines (at most {MAX_FUNCTION_LINES})")
            pending = None
    return findings


def errors_only_in_others_headers(output, root):
    """True when clang-tidy's every error lies in a file outside the root, a system header."""
    files = [match.group(1) for match in ERROR.finditer(output)]
    return bool(files) and all(
        file and not Path(file).resolve().is_relative_to(root) for file in files)


def run_tidy(tidy, root, build, relative, arguments=None):
    """The findings in one source, read with the build's command for it, or with `arguments`
    when the build leaves it out."""
    header_filter = "^" + re.escape(str(root)) + "/(" + "|".join(FOLDERS) + ")/"
    config = ("{Checks: '-*,readability-function-size', CheckOptions: [{key: "
              f"readability-function-size.LineThreshold, value: {MAX_FUNCTION_LINES}}}]}}")
    command = [tidy, "--quiet", f"--config={config}", f"--header-filter={header_filter}"]
    command += [str(root / relative)] + (["--"] + arguments if arguments else ["-p", str(build)])

    def run(extra):
        result = subprocess.run(command[:1] + extra + command[1:], capture_output=True,
                                text=True, check=False)
        return result.returncode, result.stdout + result.stderr

    code, output = run([])
    if code != 0 and not arguments and errors_only_in_others_headers(output, root):
        # clang 14 rejects some system headers in C++20 that GCC builds: qpdf's JSON.hh holds a
        # std::vector<JSON> inside class JSON, whose constexpr destructor (libstdc++ 12, C++20)
        # clang instantiates before JSON is complete. Read as C++17, with our C++20 extensions
        # allowed, the source has the same functions over the same lines.
        code, retried = run(["--extra-arg=-std=c++17", "--extra-arg=-Wno-c++20-extensions"])
        if code == 0:
            output = retried
        else:
            output += "\nread as C++17 as well:\n" + retried
    if code != 0:
        raise CannotCheck(f"clang-tidy could not read {relative}:\n{output}")
    return tidy_findings(output, root)


def check_function_size(root, build, jobs):
    """The oversized functions; every source is read, and every one that could not be is named
    (CannotCheck) after the findings of the others are printed."""
    tidy = clang_tidy()
    sources = compiled_sources(root, build)
    if not sources:
        raise CannotCheck(f"{build}/compile_commands.json names no production source")
    left_out = sorted(set(p for p in production_sources(root) if p.suffix == ".cpp") -
                      set(sources))
    # The build leaves out only the Windows back end: it is read as the Windows build reads it.
    windows = windows_arguments(root) if left_out else None

    def check(source):
        try:
            if source not in left_out:
                return run_tidy(tidy, root, build, source), None
            if windows is None:
                raise CannotCheck(f"{source} is left out of this build, and is read as the "
                                  f"Windows build reads it only with {CROSS_COMPILER} (Debian "
                                  "package g++-mingw-w64-x86-64)")
            return run_tidy(tidy, root, build, source, windows), None
        except CannotCheck as error:
            return [], str(error)

    findings, errors = set(), []
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for found, error in pool.map(check, sources + left_out):
            findings.update(found)  # a header's functions come once per source including it
            if error:
                errors.append(error)
    ordered = sorted(findings, key=lambda f: (f.split(":")[0], int(f.split(":")[1])))
    if errors:
        for finding in ordered:
            print(finding)
        raise CannotCheck("\n".join(errors))
    return ordered


def main():
    parser = argparse.ArgumentParser(description="Checks over the production sources.")
    parser.add_argument("--root", type=Path, default=Path(__file__).resolve().parent.parent)
    checks = parser.add_subparsers(dest="check", required=True)
    size = checks.add_parser("function-size")
    size.add_argument("build", type=Path)
    size.add_argument("--jobs", type=int, default=os.cpu_count())
    checks.add_parser("file-size")
    checks.add_parser("include-cycles")
    arguments = parser.parse_args()
    root = arguments.root.resolve()
    try:
        if arguments.check == "function-size":
            findings = check_function_size(root, arguments.build.resolve(), arguments.jobs)
        elif arguments.check == "file-size":
            findings = check_file_size(root)
        else:
            findings = check_include_cycles(root)
    except CannotCheck as error:
        print(f"error: {error}", file=sys.stderr)
        return 2
    for finding in findings:
        print(finding)
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
