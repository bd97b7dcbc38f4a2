#!/usr/bin/env python3
"""document_paths.py [ROOT]: checks that the documents point at what is there, so that a renamed
or removed file, or a moved document or section, cannot leave a document pointing at nothing.
The documents are every Markdown file git tracks (README.md, docs/*.md and the others).

A path is a word in backticks, or in the indented Layout block of docs/architecture.md, whose
first folder is one of the repository's own top-level folders (build/ and dist/, which the builds
make, are not among them) and which has no wildcard or placeholder in it (`win32/guard.*`,
`tests/.../NAME`). Each must be a file or folder of the repository.
A link is a Markdown link outside code, [text](target), ![alt](target) or [label]: target, whose
target has no scheme (links to the web are not followed). Its target, taken from the linking
document's folder, must be a file or folder of the repository; a #anchor into a Markdown file
(or into the document itself) must name one of that file's headings, as the forge's HTML names
them ("## Building and testing (Debian 12)" is #building-and-testing-debian-12).
The repository is what git tracks: a file only on this machine does not count.
Prints what is missing, document and line, then one line "N paths and N links in N documents";
exits 1 when anything is missing.
"""
import posixpath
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


# The document that holds the Layout block, the map of the source.
LAYOUT_DOCUMENT = "docs/architecture.md"


def layout_block(text):
    """(line number, word) for each word of the indented block under a "## Layout" heading."""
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


FENCE = re.compile(r"^ {0,3}(```|~~~)")
HEADING = re.compile(r"^ {0,3}(#{1,6})[ \t]+(.*?)[ \t#]*$")
INLINE_LINK = re.compile(r"!?\[(?:[^\[\]]|\[[^\[\]]*\])*\]\(\s*(<[^>]*>|[^\s()]+)(?:\s+[^)]*)?\)")
REFERENCE_DEFINITION = re.compile(r"^ {0,3}\[[^\]]+\]:\s*(<[^>]*>|\S+)")
SCHEME = re.compile(r"^[A-Za-z][A-Za-z0-9+.-]*:|^//")


def prose_lines(text):
    """(line number, line) for each line outside fenced code, with its code spans blanked."""
    fenced = False
    for number, line in enumerate(text.split("\n"), 1):
        if FENCE.match(line):
            fenced = not fenced
            continue
        if not fenced:
            yield number, re.sub(r"`[^`]*`", lambda m: " " * len(m.group(0)), line)


def anchors(text):
    """The anchors of a Markdown file's headings: lower case, punctuation dropped, spaces as
    hyphens, and a repeated one numbered (-1, -2) as the forge numbers it."""
    seen, names = {}, set()
    for _, line in prose_lines(text.replace("`", "")):
        match = HEADING.match(line)
        if not match:
            continue
        slug = re.sub(r"[^\w\- ]", "", match.group(2).strip().lower()).replace(" ", "-")
        count = seen.get(slug, 0)
        seen[slug] = count + 1
        names.add(slug if count == 0 else f"{slug}-{count}")
    return names


def links(text):
    """(line number, target) for each link outside code."""
    for number, line in prose_lines(text):
        targets = [m.group(1) for m in INLINE_LINK.finditer(line)]
        definition = REFERENCE_DEFINITION.match(line)
        if definition:
            targets.append(definition.group(1))
        for target in targets:
            yield number, target.strip("<>")


def broken_link(document, target, files, folders, read):
    """Why a link from document to target leads nowhere, or None when it leads somewhere."""
    if SCHEME.match(target):
        return None
    path, _, anchor = target.partition("#")
    path = path.split("?", 1)[0]
    if path:
        wanted = posixpath.normpath(posixpath.join(posixpath.dirname(document), path))
        if wanted == ".." or wanted.startswith("../"):
            return "outside the repository"
        if wanted not in files and wanted not in folders:
            return "no such file"
    else:
        wanted = document
    if anchor and wanted.endswith(".md") and wanted in files:
        if anchor.lower() not in anchors(read(wanted)):
            return f"no heading #{anchor} in {wanted}"
    return None


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    files, folders = tracked(root)
    top_folders = {f for f in folders if "/" not in f}
    documents = sorted(f for f in files if f.endswith(".md"))

    def read(document):
        return (root / document).read_text(encoding="utf-8")

    missing, count, link_count = [], 0, 0
    if LAYOUT_DOCUMENT not in files or not list(layout_block(read(LAYOUT_DOCUMENT))):
        missing.append(f"no Layout block in {LAYOUT_DOCUMENT}")
    for document in documents:
        text = read(document)
        for line, target in links(text):
            link_count += 1
            why = broken_link(document, target, files, folders, read)
            if why:
                missing.append(f"broken link: {document}:{line}: {target} ({why})")
        words = list(words_in_backticks(text))
        if document == LAYOUT_DOCUMENT:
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
                missing.append(f"no such path: {document}:{line}: {path}")
    for entry in missing:
        print(entry)
    print(f"{count} paths and {link_count} links in {len(documents)} documents")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
