#!/usr/bin/python3
"""`orvane ebook` on pandoc's EPUB 2, EPUB 3 and FictionBook books (make_ebook_fixtures.py) against
the peers: title and authors as xmllint reads them from the package document, the outline as the
NCX or the nav document lists it (nested), the body text (and the words of the laid-out pages)
word for word as `pandoc -t plain` gives it, the part that holds a phrase as the archive's entries show, and the cover's size as the image
file in the book. For the FictionBook book: the words of `pandoc -f fb2 -t plain`, the title and
authors of its description, the nested entries of its body title and sections with the pages
that show their titles, and the cover binary.
For MOBI, AZW3 and PalmDOC books (make_mobi_books.py and calibre's old, hybrid and KF8 books):
title and author as ebook-meta reads them, the outline as the toc.ncx of `mobitool -e -s`, the
laid-out words as the book's text (calibre's `ebook-convert … .txt` for its books), a known
phrase found, and the exported archive passing `unzip -t` with its parts as mobitool's, in order."""

import base64
import json
import os
import re
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
ORVANE = sys.argv[1]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("MISMATCH:", what)


def run(*args, data=None):
    return subprocess.run(list(args), check=True, capture_output=True, input=data).stdout


def ebook(path, *options):
    lines = run(ORVANE, "ebook", path, *options).decode().splitlines()
    return [json.loads(line) for line in lines if line.startswith("{")]


def words(text):
    # Punctuation is left out: the body text puts a space at every element boundary.
    return re.findall(r"\w+", text)


def png_size(data):
    return struct.unpack(">II", data[16:24])


def xpath(xml, expression):
    return run("xmllint", "--xpath", expression, "-", data=xml).decode().strip("\n")


def local(tag):
    return tag.rsplit("}", 1)[-1]


def ncx_outline(xml):
    entries = []

    def walk(node, level):
        for child in node:
            if local(child.tag) != "navPoint":
                continue
            text = next((t.text or "" for t in child.iter() if local(t.tag) == "text"), "")
            entries.append((level, text))
            walk(child, level + 1)

    root = ET.fromstring(xml)
    for node in root:
        if local(node.tag) == "navMap":
            walk(node, 1)
    return entries


def nav_outline(xml):
    entries = []

    def walk(ol, level):
        for li in ol:
            if local(li.tag) != "li":
                continue
            for child in li:
                if local(child.tag) == "a":
                    entries.append((level, "".join(child.itertext())))
                elif local(child.tag) == "ol":
                    walk(child, level + 1)

    root = ET.fromstring(xml)
    for nav in root.iter():
        if local(nav.tag) == "nav" and nav.get("{http://www.idpf.org/2007/ops}type") == "toc":
            for child in nav:
                if local(child.tag) == "ol":
                    walk(child, 1)
    return entries


def check_epub(folder, name, outline_from):
    book = os.path.join(folder, name)
    container = run("unzip", "-p", book, "META-INF/container.xml")
    opf_name = xpath(container, "string(//*[local-name()='rootfile']/@full-path)")
    opf = run("unzip", "-p", book, opf_name)
    title = xpath(opf, "string(//*[local-name()='metadata']/*[local-name()='title'])")
    creators = xpath(opf, "//*[local-name()='metadata']/*[local-name()='creator']/text()").splitlines()
    meta = ebook(book, "--meta")[0]["meta"]
    check(meta["title"] == title, "%s title %r, xmllint %r" % (name, meta["title"], title))
    check(meta["authors"] == ", ".join(creators), "%s authors %r, xmllint %r" % (name, meta["authors"], creators))

    base = os.path.dirname(opf_name)
    if outline_from == "ncx":
        ncx_href = xpath(opf, "string(//*[local-name()='item'][@id=//*[local-name()='spine']/@toc]/@href)")
        expected = ncx_outline(run("unzip", "-p", book, os.path.join(base, ncx_href)))
    else:
        nav_href = xpath(opf, "string(//*[local-name()='item'][@properties='nav']/@href)")
        expected = nav_outline(run("unzip", "-p", book, os.path.join(base, nav_href)))
    got = [(line["outline"]["level"], line["outline"]["title"]) for line in ebook(book, "--toc") if "outline" in line]
    check(got == expected, "%s outline %r, %s %r" % (name, got, outline_from, expected))
    check(max(level for level, _ in got) >= 3, "%s outline is not nested" % name)

    # pandoc's reader leaves documents whose body is front matter out of the text.
    parts = [line for line in ebook(book, "--text") if "part" in line]
    # The pages laid out hold the same words as the documents' body text.
    laid_out = [word for line in ebook(book, "--pages") if "page" in line for word in words(line["text"])]
    every = [word for part in parts for word in words(part["text"])]
    check(laid_out == every, "%s laid-out words differ:\n  pages %s\n  parts %s" % (name, laid_out, every))
    ours = []
    for part in parts:
        entry = part["path"][len("\\\\tq\\epub\\"):].replace("\\", "/")
        body = re.search(rb"<body[^>]*>", run("unzip", "-p", book, entry))
        if not (body and b"frontmatter" in body.group(0)):
            ours += words(part["text"])
    theirs = words(run("pandoc", book, "-t", "plain").decode())
    check(ours == theirs, "%s words differ:\n  ours   %s\n  pandoc %s" % (name, ours, theirs))

    phrase = "marmalade horizon"
    found = ebook(book, "--find", phrase)
    matches = [line["match"]["path"] for line in found if "path" in line.get("match", {})]
    check({"found": True} in found, "%s does not find %r" % (name, phrase))
    # The page that shows the phrase is the one the outline gives for the start of its chapter.
    pages = [line["match"]["page"] for line in found if "page" in line.get("match", {})]
    chapter = [line["outline"]["page"] for line in ebook(book, "--toc")
               if matches and line["outline"]["target"].split("#")[0] == matches[0]]
    check(len(pages) == 1 and pages[0] in chapter, "%s shows %r on pages %r, its chapter starts on %r" %
          (name, phrase, pages, chapter))
    holders = [entry for entry in run("unzip", "-Z1", book).decode().split()
               if entry.endswith(".xhtml") and phrase.encode() in run("unzip", "-p", book, entry)]
    check([m.split("\\")[-1] for m in matches] == [h.split("/")[-1] for h in holders],
          "%s finds %r in %r, the archive holds it in %r" % (name, phrase, matches, holders))

    cover_id = xpath(opf, "string(//*[local-name()='meta'][@name='cover']/@content)")
    cover_href = xpath(opf, "string(//*[local-name()='item'][@id='%s']/@href)" % cover_id)
    cover = run("unzip", "-p", book, os.path.join(base, cover_href))
    out = os.path.join(folder, name + ".cover.png")
    reported = ebook(book, "--cover", out)[-1]["cover"]
    with open(out, "rb") as f:
        written = f.read()
    check((reported["width"], reported["height"]) == png_size(cover) == png_size(written),
          "%s cover %r, the book's image %r" % (name, reported, png_size(cover)))


def check_fb2(folder):
    book = os.path.join(folder, "book.fb2")
    with open(book, "rb") as f:
        data = f.read()
    ns = {"f": "http://www.gribuser.ru/xml/fictionbook/2.0", "l": "http://www.w3.org/1999/xlink"}
    root = ET.fromstring(data)
    info = root.find("f:description/f:title-info", ns)
    title = info.find("f:book-title", ns).text
    authors = ", ".join(" ".join(part.text for part in author if part.text) for author in info.findall("f:author", ns))
    meta = ebook(book, "--meta")[0]["meta"]
    check(meta["title"] == title and meta["authors"] == authors, "fb2 meta %r, the description %r" % (meta, (title, authors)))

    body = root.find("f:body", ns)
    ours = words(ebook(book, "--text")[0]["text"])
    # pandoc writes an image as "[alt]"; the alternative text is an attribute, no body text.
    plain = run("pandoc", "-f", "fb2", book, "-t", "plain").decode()
    for image in body.iter("{%s}image" % ns["f"]):
        if image.get("alt"):
            plain = plain.replace("[%s]" % image.get("alt"), " ", 1)
    theirs = words(plain)
    laid_out = [word for line in ebook(book, "--pages") if "page" in line for word in words(line["text"])]
    check(laid_out == ours, "fb2 laid-out words differ:\n  pages %s\n  text  %s" % (laid_out, ours))
    check(ours == theirs, "fb2 words differ:\n  ours   %s\n  pandoc %s" % (ours, theirs))

    # The body's title, then every titled section at its depth (an untitled one adds no level),
    # wherever it stands among the paragraphs; a section's entry leads to its id.
    body = root.find("f:body", ns)
    expected = [(1, "".join(body.find("f:title", ns).itertext()).strip(), None)]

    def sections(node, level):
        for section in node.findall("f:section", ns):
            title = section.find("f:title", ns)
            text = "".join(title.itertext()).strip() if title is not None else ""
            if text:
                expected.append((level, text, section.get("id")))
            sections(section, level + 1 if text else level)

    sections(body, 1)
    toc = [line["outline"] for line in ebook(book, "--toc")]
    got = [(entry["level"], entry["title"]) for entry in toc]
    check(got == [(level, title) for level, title, _ in expected],
          "fb2 outline %r, the body's sections %r" % (got, expected))
    check(max(level for level, _ in got) >= 3, "fb2 outline is not nested")
    for entry, (_, _, section_id) in zip(toc, expected):
        check(section_id is None or entry["target"] == "#" + section_id,
              "fb2 outline entry %r leads to %r, its section's id is %r" % (entry["title"], entry["target"], section_id))
    # Each entry's page is the first laid-out page that shows its title.
    shown = {}
    for line in ebook(book, "--pages"):
        if "text" in line:
            text = " ".join(line["text"].split())
            for entry in toc:
                if entry["title"] in text:
                    shown.setdefault(entry["title"], line["page"])
    for entry in toc:
        check(entry["page"] == shown.get(entry["title"]),
              "fb2 outline entry %r on page %r, its title is shown on page %r" %
              (entry["title"], entry["page"], shown.get(entry["title"])))

    href = info.find("f:coverpage/f:image", ns).get("{http://www.w3.org/1999/xlink}href")
    binary = next(b for b in root.findall("f:binary", ns) if "#" + b.get("id") == href)
    cover = base64.b64decode(binary.text)
    reported = ebook(book, "--cover", os.path.join(folder, "fb2.cover.png"))[-1]["cover"]
    check((reported["width"], reported["height"]) == png_size(cover), "fb2 cover %r, the binary %r" % (reported, png_size(cover)))


def markup_words(data):
    text = re.sub(rb"<head.*?</head>", b" ", data, flags=re.S)
    text = re.sub(rb"<[^>]*>", b" ", text).decode("utf-8", "replace").replace("&amp;", "&")
    return words(text)


def mobitool_ncx(book, folder, mobi6):
    out = os.path.join(folder, "ncx-" + os.path.basename(book) + ("-7" if mobi6 else ""))
    os.makedirs(out, exist_ok=True)
    run("mobitool", *(["-7"] if mobi6 else []), "-e", "-s", "-o", out, book)
    for root, _, files in os.walk(out):
        for name in sorted(files):
            if name.endswith(".ncx"):
                with open(os.path.join(root, name), "rb") as f:
                    return ncx_outline(f.read())
    return []


def mobi_books(folder):
    """(file, expected words, phrase, whether the outline is compared) for both writers' books."""
    mobi = os.path.join(folder, "mobi")
    run("/usr/bin/python3", os.path.join(HERE, "..", "mobi", "make_mobi_books.py"), mobi)

    def read(name):
        with open(os.path.join(mobi, name), "rb") as f:
            return f.read()

    books = [
        (os.path.join(mobi, "palmdoc_lz77.pdb"), markup_words(read("palmdoc_lz77.text")), "the quick brown fox", False),
        (os.path.join(mobi, "lz77_trailing.mobi"), markup_words(read("lz77_trailing.text")), "na\u00efve", True),
        (os.path.join(mobi, "huff.mobi"), markup_words(read("huff.text")), "the quick brown fox", True),
        (os.path.join(mobi, "cover.mobi"), markup_words(read("cover.text")), "the quick brown fox", True),
        (os.path.join(mobi, "kf8.azw3"), markup_words(read("kf8.pages").replace(b"\f", b" ")), "second page end", True),
        (os.path.join(mobi, "hybrid.mobi"), markup_words(read("hybrid.pages").replace(b"\f", b" ")), "third", True),
    ]
    html = ["<html><head><title>Peer Book</title></head><body>"]
    for c in range(1, 6):
        html.append("<h1>Chapter %d</h1>" % c)
        for n in range(1, 3):
            html.append("<h2>Section %d.%d &amp; more</h2><p>" % (c, n))
            html += ["word%d caf\u00e9 text " % (i + c * 7) for i in range(150)]
            html.append("</p>")
    html.append("</body></html>")
    source = os.path.join(folder, "peer.html")
    with open(source, "w", encoding="utf-8") as f:
        f.write("".join(html))
    toc = ["--title", "Peer Book", "--authors", "Ann Writer", "--level1-toc", "//h:h1", "--level2-toc", "//h:h2"]
    for name, extra in (("old.mobi", ["--mobi-file-type", "old"]), ("both.mobi", ["--mobi-file-type", "both"]),
                        ("book.azw3", [])):
        book = os.path.join(folder, name)
        run("ebook-convert", source, book, *extra, *toc)
        run("ebook-convert", book, book + ".txt")
        with open(book + ".txt", encoding="utf-8-sig") as f:
            books.append((book, words(f.read()), "word17 caf\u00e9 text word18", True))
    return books


def check_mobi(folder):
    for book, expected, phrase, with_outline in mobi_books(folder):
        name = os.path.basename(book)
        meta = ebook(book, "--meta")[0]["meta"]
        if meta["kind"] != "palmdoc":
            peer = run("ebook-meta", book).decode()
            title = re.search(r"^Title\s*: (.*)$", peer, re.M).group(1)
            author = re.search(r"^Author\(s\)\s*: (.*)$", peer, re.M).group(1)
            check((meta["title"], meta["authors"]) == (title, author),
                  "%s meta %r, ebook-meta %r" % (name, meta, (title, author)))

        laid_out = [word for line in ebook(book, "--pages") if "page" in line and "text" in line
                    for word in words(line["text"])]
        check(laid_out == expected, "%s laid-out words differ:\n  pages %s\n  book  %s" % (name, laid_out[:40], expected[:40]))
        if with_outline:
            got = [(line["outline"]["level"], line["outline"]["title"]) for line in ebook(book, "--toc")]
            ncx = mobitool_ncx(book, folder, False)
            check(got == ncx and got, "%s outline %r, mobitool %r" % (name, got, ncx))
        found = ebook(book, "--find", phrase)
        check({"found": True} in found and any("page" in line.get("match", {}) for line in found),
              "%s does not find %r" % (name, phrase))

        if meta["kind"] == "palmdoc":
            continue
        archive = os.path.join(folder, name + ".zip")
        ebook(book, "--export-zip", archive)
        subprocess.run(["unzip", "-tq", archive], check=True, capture_output=True)
        names = run("unzip", "-Z1", archive).decode().split()
        order = {"html": 0, "css": 1, "bmp": 2, "zip": 3}
        check(names == sorted(names, key=lambda n: (order[n.rsplit(".", 1)[1]], n)),
              "%s archive entries out of order: %r" % (name, names))
        # The parts are mobitool's, in its order: the pages' words and the stylesheet flows' bytes.
        parts = os.path.join(folder, "parts-" + name)
        os.makedirs(parts, exist_ok=True)
        run("mobitool", "-s", "-o", parts, book)
        markup = next(os.path.join(parts, d) for d in os.listdir(parts) if d.endswith("_markup"))
        theirs = sorted(n for n in os.listdir(markup) if n.startswith("part") and n.endswith(".html"))
        ours = [n for n in names if n.endswith(".html")]
        # A book without KF8 pages has its markup as flow 0 ("00000.css"), mobitool as one part.
        pairs = [(n, "part" + n) for n in ours] if ours else [("00000.css", "part00000.html")]
        check([p for _, p in pairs] == theirs, "%s pages %r, mobitool %r" % (name, pairs, theirs))
        for n, p in pairs:
            with open(os.path.join(markup, p), "rb") as f:
                # mobitool marks the table of contents' file positions with anchors of its own.
                theirs_part = re.sub(rb'<a id="[0-9]{10}"></a>', b"", f.read())
                check(markup_words(run("unzip", "-p", archive, n)) == markup_words(theirs_part),
                      "%s part %s differs from mobitool's %s" % (name, n, p))
        for n in os.listdir(markup):
            if n.startswith("flow") and n.endswith(".css"):
                with open(os.path.join(markup, n), "rb") as f:
                    check(run("unzip", "-p", archive, n[len("flow"):]) == f.read(),
                          "%s flow %s differs from mobitool's" % (name, n))


def main():
    with tempfile.TemporaryDirectory(prefix="ebook-peers-") as folder:
        run("/usr/bin/python3", os.path.join(HERE, "make_ebook_fixtures.py"), folder)
        check_epub(folder, "book2.epub", "ncx")
        check_epub(folder, "book3.epub", "ncx")
        check_epub(folder, "book3_nav.epub", "nav")
        check_fb2(folder)
        check_mobi(folder)
    if failures:
        print("%d mismatches" % len(failures))
        return 1
    print("orvane ebook agrees with xmllint, unzip and pandoc")
    return 0


if __name__ == "__main__":
    sys.exit(main())
