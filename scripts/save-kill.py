#!/usr/bin/env python3
"""Kills saves at random moments and checks what the next open finds (not part of the tests).

For each path a save takes (the rename path for a plain document, the in-place path for one with a
second name), TRIALS times: a document of old content is saved over with new content by
build/.../bin/savedriver, which is killed (SIGKILL) after a random delay within the save's length.
Then a reader (as the viewer reads) must see the old or the new content byte for byte and write
nothing; settling (as the designer's open does) must leave the file old or new, as the reader saw it;
and the save after that must leave no backup and no temporary file behind. Prints the seed and the
old / new / other counts per path; exits 1 when any trial went wrong.

usage: scripts/save-kill.py [--driver PATH] [--trials N] [--seed S] [--megabytes M] [--folder DIR]
"""
import argparse
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time


def files_in(folder):
    return sorted(os.listdir(folder)) if os.path.isdir(folder) else []


def classify(data, old, new):
    return "old" if data == old else "new" if data == new else "other"


def timed_save(driver, doc, content, env):
    proc = subprocess.Popen([driver, "save", doc, content], stdout=subprocess.PIPE, env=env)
    proc.stdout.readline()
    start = time.monotonic()
    proc.wait()
    return time.monotonic() - start


def trial(args, rng, path, files, env, length):
    work, old, new, third = files["work"], files["old"], files["new"], files["third"]
    folder = os.path.join(work, "doc")
    shutil.rmtree(folder, ignore_errors=True)
    os.mkdir(folder)
    doc = os.path.join(folder, "doc.qorlix")
    with open(doc, "wb") as out:
        out.write(old)
    names = ["doc.qorlix"]
    if path == "in place":
        os.link(doc, os.path.join(folder, "other.qorlix"))
        names.append("other.qorlix")
    proc = subprocess.Popen([args.driver, "save", doc, files["new path"]],
                            stdout=subprocess.PIPE, env=env)
    proc.stdout.readline()
    time.sleep(rng.uniform(0, 1.3 * length))
    proc.send_signal(signal.SIGKILL)
    proc.wait()
    problems = []
    left = files_in(folder)
    cached = files_in(env["XDG_CACHE_HOME"] + "/qorlith")
    copy = os.path.join(work, "read-copy")
    if subprocess.run([args.driver, "read", doc, copy], env=env).returncode != 0:
        problems.append("the reader failed")
        seen = "other"
    else:
        with open(copy, "rb") as got:
            seen = classify(got.read(), old, new)
    if files_in(folder) != left or files_in(env["XDG_CACHE_HOME"] + "/qorlith") != cached:
        problems.append("the reader wrote")
    subprocess.run([args.driver, "settle", doc], env=env, stdout=subprocess.DEVNULL)
    with open(doc, "rb") as got:
        settled = classify(got.read(), old, new)
    if settled != seen:
        problems.append(f"the reader saw {seen}, settling left {settled}")
    if subprocess.run([args.driver, "save", doc, files["third path"]], env=env,
                      stdout=subprocess.DEVNULL).returncode != 0:
        problems.append("the next save failed")
    with open(doc, "rb") as got:
        if got.read() != third:
            problems.append("the next save did not write")
    if files_in(folder) != names or files_in(env["XDG_CACHE_HOME"] + "/qorlith"):
        problems.append("left behind: " + " ".join(files_in(folder)))
    return settled, len(left) > len(names), problems


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--driver", default=os.path.join(here, "..", "build", "debug", "bin",
                                                         "savedriver"))
    parser.add_argument("--trials", type=int, default=300)
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--megabytes", type=int, default=20)
    parser.add_argument("--folder", default=None, help="where to work (a real disk, not tmpfs)")
    args = parser.parse_args()
    seed = args.seed if args.seed is not None else int.from_bytes(os.urandom(4), "little")
    print(f"seed {seed}")
    rng = random.Random(seed)
    work = tempfile.mkdtemp(prefix="save-kill-", dir=args.folder)
    env = dict(os.environ, XDG_CACHE_HOME=os.path.join(work, "cache"))
    size = args.megabytes << 20
    files = {"work": work, "old": rng.randbytes(size), "new": rng.randbytes(size + size // 4),
             "third": rng.randbytes(4096)}
    for name in ("new", "third"):
        files[name + " path"] = os.path.join(work, name)
        with open(files[name + " path"], "wb") as out:
            out.write(files[name])
    failed = False
    try:
        for path in ("rename", "in place"):
            probe = os.path.join(work, "probe")
            shutil.rmtree(probe, ignore_errors=True)
            os.mkdir(probe)
            doc = os.path.join(probe, "doc.qorlix")
            with open(doc, "wb") as out:
                out.write(files["old"])
            if path == "in place":
                os.link(doc, os.path.join(probe, "other"))
            length = timed_save(args.driver, doc, files["new path"], env)
            counts = {"old": 0, "new": 0, "other": 0}
            backups = 0
            for number in range(args.trials):
                settled, backup_left, problems = trial(args, rng, path, files, env, length)
                counts[settled] += 1
                backups += backup_left
                for problem in problems:
                    failed = True
                    print(f"{path}, trial {number}: {problem}")
            print(f"{path}: save of {length * 1000:.0f} ms, {args.trials} kills: "
                  f"old {counts['old']}, new {counts['new']}, other {counts['other']}; "
                  f"a backup or temporary left by the kill in {backups}")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
