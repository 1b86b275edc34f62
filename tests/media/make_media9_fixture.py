#!/usr/bin/env python3
"""Makes a PDF with LaTeX's media9 package: a RichMedia annotation whose content holds a PRC
asset (bytes of our own: media9 embeds the file as it is) and two 3D views from a views file,
with camera, centre of orbit, background, render mode and lighting.

Usage: make_media9_fixture.py OUT.pdf"""

import os
import shutil
import subprocess
import sys
import tempfile

VIEWS = """VIEW=Front
  C2C=0 -1 0
  COO=0 0 0
  ROO=5
  BGCOLOR=1 1 1
  RENDERMODE=Solid
  LIGHTS=CAD
END
VIEW=Top
  C2C=0 0 1
  ROO=7.5
  BGCOLOR=0.2 0.4 0.6
  RENDERMODE=Illustration
END
"""

DOCUMENT = r"""\documentclass{article}
\usepackage{media9}
\begin{document}
\includemedia[width=8cm,height=6cm,activate=pageopen,3Dviews=views.vws,3Dcoo=0 0 0,3Droo=5]{}{model.prc}
\end{document}
"""


def main():
    out = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory(prefix=f"media9_{os.getpid()}_") as work:
        with open(os.path.join(work, "model.prc"), "wb") as f:
            f.write(b"PRC\x00" + bytes(range(256)) * 4)
        with open(os.path.join(work, "views.vws"), "w") as f:
            f.write(VIEWS)
        with open(os.path.join(work, "doc.tex"), "w") as f:
            f.write(DOCUMENT)
        run = subprocess.run(["pdflatex", "-interaction=nonstopmode", "-halt-on-error", "doc.tex"], cwd=work,
                             stdin=subprocess.DEVNULL, capture_output=True, timeout=300)
        if run.returncode != 0:
            sys.stderr.write(run.stdout.decode(errors="replace")[-2000:])
            sys.exit(1)
        shutil.copyfile(os.path.join(work, "doc.pdf"), out)


if __name__ == "__main__":
    main()
