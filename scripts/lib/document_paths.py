#!/usr/bin/env python3
"""document_paths.py [ROOT]: checks that every path of the repository that the documents name
exists, so that a renamed or removed file cannot leave README.md or docs/*.md pointing at nothing.

A path is a word in backticks, or in the README's indented Layout block, whose first folder is
one of the repository's own top-level folders (build/ and dist/, which the builds make, are not
among them) and which has no wildcard or placeholder in it (`win32/guard.*`, `tests/.../NAME`).
The repository is what git tracks: a file only on this machine does not count.
Prints the missing paths, document and line, then one line "N paths in N documents"; exits 1
when a path is missing.
"""
import re
import subprocess
import sys
from pathlib import Path

# Punctuation around a word in running text, not part of the path.
EDGES = "()[]{},;:'\"`"
# A wildcard or an ellipsis means the word stands for many paths.
WILDCARD = re.compile(r"[*?<>$%\[\]{}]|\.\.\.")
# So does a placeholder: a part of a name in capitals (VERSION, NAME, N), but for these names of
# real files and a file's extension (.S).
REAL_CAPITALS = {"README", "LICENSE", "DESIGN", "SHA256SUMS"}


def has_placeholder(word):
    if WILDCARD.search(word):
        return True
    for name in word.split("/"):
        stem = name.rsplit(".", 1)[0] if "." in name[1:] else name
        for part in re.split(r"[._-]", stem):
            if re.fullmatch(r"[A-Z][A-Z0-9]*", part) and part not in REAL_CAPITALS:
                return True
    return False


def tracked(root):
    out = subprocess.run(["git", "-C", str(root), "ls-files", "-z"], check=True,
                         capture_output=True).stdout.decode()
    files = set(p for p in out.split("\0") if p)
    folders = set()
    for f in files:
        parts = f.split("/")
        for i in range(1, len(parts)):
            folders.add("/".join(parts[:i]))
    return files, folders


def words_in_backticks(text):
    """(line number, word) for each word of each code span; a span may run over a line break."""
    for match in re.finditer(r"`([^`]+)`", text):
        line = text.count("\n", 0, match.start()) + 1
        for offset, word in enumerate_words(match.group(1)):
            yield line + offset, word


def enumerate_words(span):
    for offset, part in enumerate(span.split("\n")):
        for word in part.split():
            yield offset, word


def layout_block(text):
    """(line number, word) for each word of the indented block under the README's Layout."""
    lines = text.split("\n")
    inside = False
    for number, line in enumerate(lines, 1):
        if line.startswith("## "):
            inside = line.strip() == "## Layout"
            continue
        if inside and line.startswith("    "):
            for word in line.split():
                yield number, word


def candidate(word, top_folders):
    word = word.strip(EDGES)
    word = word.rstrip(".")
    if "/" not in word or word.startswith(("/", "./", "~")) or "://" in word:
        return None
    first = word.split("/", 1)[0]
    if first not in top_folders or first in ("build", "dist"):
        return None
    return None if has_placeholder(word) else word


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    files, folders = tracked(root)
    top_folders = {f for f in folders if "/" not in f}
    documents = ["README.md"] + sorted(str(p.relative_to(root)) for p in
                                       (root / "docs").glob("*.md"))
    missing, count = [], 0
    for document in documents:
        text = (root / document).read_text(encoding="utf-8")
        words = list(words_in_backticks(text))
        if document == "README.md":
            words += list(layout_block(text))
        for line, word in words:
            path = candidate(word, top_folders)
            if path is None:
                continue
            count += 1
            wanted = path.rstrip("/")
            exists = wanted in folders if path.endswith("/") else (wanted in files or
                                                                   wanted in folders)
            if not exists:
                missing.append(f"{document}:{line}: {path}")
    for entry in missing:
        print(f"no such path: {entry}")
    print(f"{count} paths in {len(documents)} documents")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
