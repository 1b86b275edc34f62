#!/usr/bin/python3
"""DOCX layout against LibreOffice on the corpus of flat ODF sources.

Each source is converted to DOCX by soffice (one run for all), the DOCX files get the features
soffice cannot write from a flat ODF source (docx_peers.patch_docx), and soffice turns those DOCX
files into PDF (a second run). `orvane docx F.docx -o F.pdf` lays out the same DOCX files. Both PDFs
are read by poppler and compared:
  - page count equal on at least 80% of the files, within one on all; page sizes equal on all;
  - word sequences (pdftotext): longest common subsequence at least 0.98 of the longer;
  - header and footer lines with page fields equal page by page;
  - body lines (pdftotext -bbox-layout) ending on the same word: at least 90% over the corpus;
  - texts each file names present in our PDF, or absent; its links (one on every page where the
    file says so) and embedded fonts.
    orvane_docx_vs_soffice.py ORVANE CORPUS_DIR [NAME ...]
"""

import concurrent.futures
import json
import os
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import docx_peers as peers  # noqa: E402

PAGE_COUNT_SHARE = 0.80
WORD_LCS = 0.98
LINE_END_SHARE = 0.90


def words_of(text):
    return text.split()


def page_field_lines(pdf, pages, pattern):
    rx = re.compile(pattern)
    return [rx.findall(peers.pdf_words(pdf, p)) for p in range(1, pages + 1)]


def links_by_page(pdf):
    """{page number: set of URIs} from pdfinfo -url (lines of page, type, URI)."""
    out = subprocess.run(["pdfinfo", "-url", pdf], capture_output=True, text=True).stdout
    pages = {}
    for line in out.splitlines()[1:]:
        parts = line.split()
        if len(parts) >= 3 and parts[0].isdigit():
            pages.setdefault(int(parts[0]), set()).add(parts[-1])
    return pages


def run_orvane(orvane, path, ours):
    t0 = time.monotonic()
    try:
        res = subprocess.run([orvane, "docx", path, "-o", ours], capture_output=True, timeout=120)
        code, err = res.returncode, res.stderr.decode("utf-8", "replace")
    except subprocess.TimeoutExpired:
        code, err = "timeout", ""
    return code, err, time.monotonic() - t0


def fonts_of(pdf):
    out = subprocess.run(["pdffonts", pdf], capture_output=True, text=True).stdout.splitlines()[2:]
    return [line.split()[0] for line in out if line.strip()]


def main():
    orvane, corpus = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    only = set(sys.argv[3:])
    peers.need_tools("soffice", "pdfinfo", "pdftotext", "pdffonts", "fc-match")
    with open(os.path.join(corpus, "expect.json")) as f:
        expect = json.load(f)
    sources = sorted(os.path.join(corpus, n) for n in os.listdir(corpus) if n.endswith(".fodt")
                     and (not only or n[:-5] in only))
    if not sources:
        raise SystemExit("no .fodt sources in " + corpus)
    failures = []
    keep = os.environ.get("DOCX_CHECKS_KEEP")  # a folder to keep the files in, for a look at them
    with tempfile.TemporaryDirectory(prefix="docx-checks-") as work:
        if keep:
            os.makedirs(keep, exist_ok=True)
            work = keep
        profile = os.path.join(work, "profile-%d" % os.getpid())
        started = time.monotonic()
        docx = peers.soffice_convert(sources, "docx", os.path.join(work, "docx"), profile)
        for path in docx:
            peers.patch_docx(path, expect.get(os.path.basename(path)[:-5], {}))
        lo_pdfs = peers.soffice_convert(docx, "pdf", os.path.join(work, "lo"), profile)
        print("soffice converted %d files in %.1f s" % (len(sources), time.monotonic() - started))

        ours_of = lambda path: os.path.join(work, os.path.basename(path)[:-5] + ".ours.pdf")
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            runs = list(pool.map(lambda path: run_orvane(orvane, path, ours_of(path)), docx))

        rows, same_count, line_hits, line_total = [], 0, 0, 0
        for path, lo_pdf, (code, err, secs) in zip(docx, lo_pdfs, runs):
            name = os.path.basename(path)[:-5]
            exp = expect.get(name, {})
            ours = ours_of(path)
            lo_sizes = peers.pdf_pages(lo_pdf)
            if code != 0 or not os.path.exists(ours):
                failures.append("%s: orvane docx exited %s: %s" % (name, code, err.strip()[-400:]))
                rows.append((name, "-", len(lo_sizes), "-", "-", "-", "-", "-", "%.2f" % secs))
                continue
            our_sizes = peers.pdf_pages(ours)
            if len(our_sizes) == len(lo_sizes):
                same_count += 1
            elif abs(len(our_sizes) - len(lo_sizes)) > 1:
                failures.append("%s: %d pages, LibreOffice %d" % (name, len(our_sizes), len(lo_sizes)))
            size_ok = all(abs(a[0] - b[0]) < 0.6 and abs(a[1] - b[1]) < 0.6 for a, b in zip(our_sizes, lo_sizes))
            if not size_ok:
                failures.append("%s: page sizes %s, LibreOffice %s" % (name, our_sizes, lo_sizes))

            our_text, lo_text = peers.pdf_words(ours), peers.pdf_words(lo_pdf)
            a, b = words_of(our_text), words_of(lo_text)
            ratio = peers.lcs_length(a, b) / max(len(a), len(b), 1)
            if ratio < WORD_LCS:
                failures.append("%s: word LCS %.3f of the longer (%d words ours, %d LibreOffice)"
                                % (name, ratio, len(a), len(b)))

            hf = "n/a"
            pattern = exp.get("page_lines")
            if pattern:
                ours_hf = page_field_lines(ours, len(our_sizes), pattern)
                lo_hf = page_field_lines(lo_pdf, len(lo_sizes), pattern)
                hf = "ok" if ours_hf == lo_hf else "differ"
                if ours_hf != lo_hf:
                    failures.append("%s: header and footer lines by page %s, LibreOffice %s" % (name, ours_hf, lo_hf))

            # Body lines: every line but the header and footer lines the file names.
            rx = re.compile(r"^(?:%s)$" % pattern) if pattern else None
            body = lambda pdf: ["%d:%s" % (page, last) for page, text, last in peers.pdf_lines(pdf)
                                if not (rx and rx.match(text))]
            ours_ends, lo_ends = body(ours), body(lo_pdf)
            hits = peers.lcs_length(ours_ends, lo_ends)
            total = max(len(ours_ends), len(lo_ends))
            line_hits, line_total = line_hits + hits, line_total + total

            notes = []
            flat_ours = " ".join(a)
            for text in exp.get("present", []):
                if " ".join(text.split()) not in flat_ours:
                    notes.append("missing %r" % text)
            for text in exp.get("absent", []):
                if text in flat_ours:
                    notes.append("shows %r" % text)
            if exp.get("links"):
                got = set().union(*links_by_page(ours).values())
                for url in exp["links"]:
                    if url not in got:
                        notes.append("no link to %s" % url)
            if exp.get("links_each_page"):
                url, got = exp["links_each_page"], links_by_page(ours)
                bare = [p for p in range(1, len(our_sizes) + 1) if url not in got.get(p, ())]
                if bare:
                    notes.append("no link to %s on pages %s" % (url, bare))
            for face in exp.get("embed", []):
                if not any(face in f for f in fonts_of(ours)):
                    notes.append("no %s font in the PDF" % face)
            if notes:
                failures.append("%s: %s" % (name, "; ".join(notes)))
            rows.append((name, len(our_sizes), len(lo_sizes), "yes" if size_ok else "NO", "%.3f" % ratio, hf,
                         "%d/%d" % (hits, total), "ok" if not notes else "NO", "%.2f" % secs))

    head = ("file", "pages", "LO", "sizes", "word LCS", "hdr/ftr", "line ends", "texts", "secs")
    widths = [max(len(str(r[i])) for r in rows + [head]) for i in range(len(head))]
    for r in [head] + rows:
        print("  ".join(str(c).ljust(w) for c, w in zip(r, widths)))
    share = same_count / len(sources)
    line_share = line_hits / line_total if line_total else 0.0
    print("page count equal on %d of %d (%.0f%%, needs %.0f%%); body line ends equal %d of %d (%.1f%%, needs %.0f%%)"
          % (same_count, len(sources), 100 * share, 100 * PAGE_COUNT_SHARE, line_hits, line_total,
             100 * line_share, 100 * LINE_END_SHARE))
    if share < PAGE_COUNT_SHARE:
        failures.append("page count equal on only %.0f%% of the files" % (100 * share))
    if line_share < LINE_END_SHARE:
        failures.append("body line ends equal on only %.1f%%" % (100 * line_share))
    if failures:
        print("\n".join("FAIL " + f for f in failures))
        return 1
    print("docx layout agrees with LibreOffice")
    return 0


if __name__ == "__main__":
    sys.exit(main())
