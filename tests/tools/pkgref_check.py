#!/usr/bin/env python3
"""Cross-checks orvanta against the independent package reader and writer.

1. A package written by pkgref.py around a golden LZHUF stream lists, tests
   and extracts byte for byte with orvanta.
2. A package made by `orvanta pack` reads the same with pkgref.py as with
   `orvanta list --json`, and its table matches the manifest.
3. Damaged packages written by pkgref.py are refused with status 4 and leave
   nothing behind.

usage: pkgref_check.py ORVANTA SOURCE_DIR WORK_DIR
"""

import json
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import pkgref  # noqa: E402

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL: " + what)


def run(orvanta, *args):
    done = subprocess.run([orvanta, *args], stdin=subprocess.DEVNULL, capture_output=True)
    return done.returncode, done.stdout.decode("utf-8"), done.stderr.decode("utf-8")


def listed(orvanta, setup):
    status, out, err = run(orvanta, "list", "--json", setup)
    check(status == 0, "orvanta list --json %s: status %d %s" % (setup, status, err))
    result = json.loads(out) if status == 0 else {}
    result.pop("setupFileDate", None)
    result.pop("signed", None)  # of SETUP.EXE, not of its block
    # The uninstall record lies in the gap before the block, which pkgref does
    # not read; neither package here has one.
    check(result.pop("uninstall", None) is None, "orvanta list --json %s: no uninstall record"
          % setup)
    # So does the language record: every package pack makes has one, whose
    # first set is the block's own texts; pkgref's packages have none.
    languages = result.pop("languages", None)
    if languages is not None:
        first = languages["sets"][0]
        check(first["tag"] == "en" and first["codePage"] == 1252,
              "orvanta list --json %s: the block's own set first: %s" % (setup, first))
        block = result.get("texts", {})
        check({key: first["texts"].get(key) for key in block} == block,
              "orvanta list --json %s: the block's set holds the block's texts" % setup)
    return result


def vector_dir(source_dir):
    for candidate in (os.path.join(source_dir, "tests", "data", "lzhuf"),
                      "/work/shared/vectors/lzhuf"):
        if os.path.exists(os.path.join(candidate, "words_lazy.lz")):
            return candidate
    raise SystemExit("no golden vector words_lazy.lz found")


def golden_package(orvanta, source_dir, work):
    vectors = vector_dir(source_dir)
    with open(os.path.join(vectors, "words_lazy.len")) as f:
        length = int(f.read())
    with open(os.path.join(vectors, "words_lazy.out"), "rb") as f:
        plain = f.read()[:length]
    stub = os.path.join(work, "stub.bin")
    with open(stub, "wb") as f:
        f.write(pkgref.minimal_pe())
    rows = [
        {"subdir": "", "name": "WORDS1.TXT", "offset": 0, "size": 300000, "overwrite": True},
        {"subdir": "DOCS", "name": "WORDS2.TXT", "offset": 300000, "size": 400000,
         "overwrite": False},
        {"subdir": "", "name": "EMPTY.DAT", "offset": 700000, "size": 0, "overwrite": True},
        {"subdir": "DOCS\\DEEP", "name": "R\u00c9ST.TXT", "offset": 700000,
         "size": length - 700000, "overwrite": True},
    ]
    description = {
        "stub": stub, "gradientTop": "#102030", "gradientBottom": "#A0B0C0",
        "titleColor": "#FFEE00", "totalSize": length, "mainProgram": "WORDS1.TXT",
        "texts": {"title": "Golden \u20ac", "diskPrompt": "Bitte Diskette einlegen #",
                  "ok": "OK", "cancel": "Abbrechen"},
        "files": rows, "streamFiles": [os.path.join(vectors, "words_lazy.lz")],
        "volumeSize": 100000,
    }
    outdir = os.path.join(work, "golden")
    pkgref.write_package(description, outdir)
    setup = os.path.join(outdir, "SETUP.EXE")
    check(sorted(os.listdir(outdir)) == ["DISK1.CMP", "DISK2.CMP", "DISK3.CMP", "SETUP.EXE"],
          "pkgref wrote three volumes")

    got = listed(orvanta, setup)
    want = pkgref.read_package(setup)
    check(got == want, "orvanta list of the pkgref package equals pkgref's reading:\n%s\n%s"
          % (got, want))
    check(got.get("files") == rows, "block order of the golden rows")
    check(got.get("volumeCount") == 3 and got.get("totalSize") == length, "golden header")
    check(got.get("texts", {}).get("title") == "Golden \u20ac", "title through Windows-1252")

    status, out, err = run(orvanta, "test", setup)
    check(status == 0 and out.rstrip().endswith("3 volumes"),
          "orvanta test golden: %d %s %s" % (status, out, err))

    target = os.path.join(work, "golden-out")
    status, out, err = run(orvanta, "extract", setup, "-d", target)
    check(status == 0, "orvanta extract golden: %d %s" % (status, err))
    for row in rows:
        path = os.path.join(target, *row["subdir"].split("\\"), row["name"]) if row["subdir"] \
            else os.path.join(target, row["name"])
        expected = plain[row["offset"]:row["offset"] + row["size"]]
        actual = open(path, "rb").read() if os.path.exists(path) else None
        check(actual == expected, "extracted %s byte for byte" % row["name"])
    check(not any(name.endswith(".$$$") for name in os.listdir(target)), "staging file removed")
    return description


def packed_package(orvanta, work):
    src = os.path.join(work, "src")
    os.makedirs(os.path.join(src, "tree", "inner"), exist_ok=True)
    contents = {
        "app.exe": b"MZ" + bytes(range(256)) * 40,
        "tree/b.txt": b"second\r\n" * 300,
        "tree/a.txt": b"first\r\n" * 100,
        "tree/inner/c.bin": bytes((i * 7) & 0xFF for i in range(5000)),
    }
    for name, data in contents.items():
        with open(os.path.join(src, *name.split("/")), "wb") as f:
            f.write(data)
    manifest = os.path.join(src, "package.toml")
    with open(manifest, "w", encoding="utf-8") as f:
        f.write("""name = "Cross \u00e9"
mainProgram = "APP.EXE"
gradientTop = "#123456"
volumeSize = 512
[texts]
footer = "\u201cquoted\u201d"
[[files]]
source = "app.exe"
name = "APP.EXE"
[[files]]
folder = "tree"
subdir = "TREE"
overwrite = false
""")
    stub = os.path.join(work, "stub.bin")
    outdir = os.path.join(work, "packed")
    status, out, err = run(orvanta, "pack", manifest, "-o", outdir, "--stub", stub)
    check(status == 0, "orvanta pack: %d %s" % (status, err))
    setup = os.path.join(outdir, "SETUP.EXE")
    got = pkgref.read_package(setup)
    check(got == listed(orvanta, setup), "pkgref reads our package as orvanta list does")

    order = [("", "APP.EXE", "app.exe", True), ("TREE", "a.txt", "tree/a.txt", False),
             ("TREE", "b.txt", "tree/b.txt", False),
             ("TREE\\inner", "c.bin", "tree/inner/c.bin", False)]
    offset = 0
    rows = []
    for subdir, name, source, overwrite in order:
        size = len(contents[source])
        rows.append({"subdir": subdir, "name": name, "offset": offset, "size": size,
                     "overwrite": overwrite})
        offset += size
    check(got["files"] == rows, "table of the packed package:\n%s\n%s" % (got["files"], rows))
    check(got["totalSize"] == offset, "totalSize is the sum of the sizes")
    volumes = sorted(n for n in os.listdir(outdir) if n.startswith("DISK"))
    check(got["volumeCount"] == len(volumes) > 1, "volume count %s" % volumes)
    check(got["gradientTop"] == "#123456" and got["mainProgram"] == "APP.EXE", "header")
    check(got["texts"]["footer"] == "\u201cquoted\u201d", "footer through Windows-1252")
    check(got["texts"]["title"] == "Cross \u00e9", "default title from the name")
    check(got["texts"]["diskPrompt"] == "Please insert disk #", "default disk prompt")


def damaged_packages(orvanta, golden, work):
    cases = [
        ("parent folder", {"subdir": "..\\up", "name": "EVIL.TXT"}),
        ("absolute folder", {"subdir": "\\abs", "name": "EVIL.TXT"}),
        ("drive", {"subdir": "C:\\", "name": "EVIL.TXT"}),
        ("name with a slash", {"subdir": "", "name": "../EVIL.TXT"}),
        ("empty name", {"subdir": "", "name": ""}),
        ("name that is a folder", {"subdir": "", "name": "DOCS\\.."}),
        ("beyond the stream", {"subdir": "", "name": "LATE.TXT", "offset": 729000,
                               "size": 1000}),
    ]
    for number, (what, change) in enumerate(cases):
        description = dict(golden)
        row = {"subdir": "", "name": "X", "offset": 0, "size": 10, "overwrite": True}
        row.update(change)
        description["files"] = golden["files"] + [row]
        outdir = os.path.join(work, "damaged%d" % number)
        pkgref.write_package(description, outdir)
        setup = os.path.join(outdir, "SETUP.EXE")
        status, out, err = run(orvanta, "test", setup)
        check(status == 4 and setup in err, "test refuses %s: %d %s" % (what, status, err))
        target = os.path.join(work, "damaged%d-out" % number)
        status, out, err = run(orvanta, "extract", setup, "-d", target)
        check(status == 4, "extract refuses %s: %d %s" % (what, status, err))
        check(not os.path.exists(target) or not os.listdir(target),
              "nothing extracted for %s" % what)
        check(not os.path.exists(os.path.join(work, "EVIL.TXT")) and
              not os.path.exists("/abs/EVIL.TXT"), "nothing written outside for %s" % what)


def main(argv):
    if len(argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    orvanta, source_dir, work = argv[1:]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    golden = golden_package(orvanta, source_dir, work)
    packed_package(orvanta, work)
    damaged_packages(orvanta, golden, work)
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
