#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the sample host need.
# Idempotent: packages already present are left alone; the package lists are
# refreshed only when something is missing.
set -euo pipefail

packages=(
  build-essential g++ cmake ninja-build ccache pkg-config git python3
  libgtest-dev libgmock-dev libbenchmark-dev
  libicu-dev libssl-dev nettle-dev zlib1g-dev libdeflate-dev libcurl4-openssl-dev
  fonts-urw-base35
  poppler-data
  libtiff-tools
  libjpeg-dev libopenjp2-7-dev libjbig2dec0-dev
  libjpeg-turbo-progs libopenjp2-tools jbig2dec ghostscript qpdf
  poppler-utils time clang libclang-rt-14-dev lld
  mupdf-tools
  # XPS checks: xpstopdf and xpstopng read the packages the engine writes.
  libgxps-utils
  liblcms2-dev liblcms2-utils libgs-common w3c-sgml-lib
  libxml2-dev libxml2-utils
  # The activation table of the runtime classes is generated from a YAML list at build time.
  python3-yaml
  openssl ca-certificates
  libxerces-c-dev
  libfreetype-dev freetype2-demos python3-fonttools fonttools t1utils
  libharfbuzz-dev
  fonts-dejavu fonts-liberation2 fonts-noto-cjk fonts-droid-fallback fonts-inter-variable
  python3-reportlab
  libfontconfig-dev fontconfig fonts-crosextra-carlito fonts-crosextra-caladea
  libcairo2-dev libpixman-1-dev libexpat1-dev libbrotli-dev libpolyclipping-dev imagemagick libpng-dev
  libavformat-dev libavcodec-dev libavdevice-dev libswscale-dev libswresample-dev ffmpeg
  sox
  librsvg2-bin img2pdf hyperfine
  bzip2-doc
  lcdf-typetools opentype-sanitizer fonts-texgyre-math fontforge-nox
  fonts-oflb-asana-math fonts-symbola
  # MathML formulas: two math fonts with CFF outlines (the first stands in for the family
  # formulas name), and LaTeX to MathML conversion for the formula fixtures.
  fonts-lmodern fonts-stix pandoc
  libtesseract-dev tesseract-ocr tesseract-ocr-eng tesseract-ocr-ell
  libfribidi-dev libharfbuzz-bin pango1.0-tools unicode-data fonts-hosny-amiri fonts-lohit-deva
  libtiff-dev libgif-dev libwebp-dev libjxr-dev pngcheck giflib-tools webp libjxr-tools netpbm
  # Checks of the measurement code: projections, geodesics and geospatial PDF.
  proj-bin geographiclib-tools gdal-bin
  # The script bridge tests' host module runs scripts in an embeddable interpreter.
  duktape-dev
  # PDF/A-1b preflight of the font repair's outputs: PDFBox, the two APIs its validator loads, a JRE
  libpdfbox2-java libactivation-java libjaxb-api-java default-jre-headless
  # Certificate and signature tests: PKCS#12 import by another toolkit, a time-stamp server whose
  # clock is set back.
  libnss3-tools faketime
  # Public-key security checked against PDFBox's Encrypt and Decrypt, which need Bouncy Castle.
  libbcprov-java libbcpkix-java
  # Annotation listings checked against another reader's annotation dump.
  pdftk-java
  # Rich text layout: bidi levels and line-break opportunities of another Unicode library.
  python3-icu
  # Annotation appearances compared with another reader's own: appearance streams stripped.
  python3-pikepdf
  # XMP packets read back by two other metadata tools.
  libimage-exiftool-perl exempi
  # Devices: scanners over SANE and printing to CUPS queues; the checks scan with the SANE test
  # backend and print to a private CUPS server.
  libsane-dev libcups2-dev sane-utils cups-daemon cups-client
  # Invoice XML fixtures checked against the official CII D16B schema files this package ships.
  tryton-modules-edocument-uncefact
  # Office packages made by other programs (word-processing and presentation files, workbooks),
  # and the zip programs the archive tests compare with.
  pandoc python3-openpyxl zip unzip
  # HTML pages parsed by the HTML5 parser library; their text compared with a text-mode browser's.
  libgumbo-dev w3m
  # E-books: MOBI, hybrid and KF8 books made by another converter, and the dumps, metadata and
  # rebuilt tables of contents of an independent MOBI reader the book reader is compared with.
  libmobi-tools calibre
  # Our CSS parser checked against another one and its shared syntax cases.
  python3-tinycss2 python-tinycss2-common
  # HTML trees and rich-text XHTML compared with another HTML5 parser's and an XML library's walk.
  python3-html5lib python3-lxml
  # Metafiles: the record writer our fixture program links, and three independent renderers and
  # makers of EMF the import is compared with. LibreOffice comes in its full variants (run
  # headless all the same): the formula module without a display loads no MathML at all, and the
  # variants cannot be mixed.
  libuemf-dev emf2svg inkscape libreoffice-draw
  # DXF drawings: the writer of the fixtures and the peer renderer (its draw command plots with
  # matplotlib), and the module Inkscape's DXF export needs.
  python3-ezdxf python3-matplotlib python3-cssselect
  # Shape outlines and polynomial roots checked against independent numeric libraries.
  python3-numpy python3-shapely libgsl-dev
  # A second formula renderer, for a reviewer's eye on the formula gallery and the import's
  # side-by-side timing.
  libreoffice-math
  # Barcodes: encoded with libzint, read with libzxing; their symbols checked against zint's
  # dump and read by ZXingReader, zbarimg and dmtxread, qrencode's pictures decoded.
  libzint-dev libzxing-dev
  zint zxing-cpp-tools zbar-tools dmtx-utils qrencode
  # Rich-media annotations with 3D views and PRC assets, as LaTeX's media9 writes them, for the
  # PDF 3D checks.
  asymptote texlive-latex-extra
  # Office document properties: DOCX files that LibreOffice converts headless from flat ODF
  # sources, read back by exiftool (which opens OOXML packages through Archive::Zip), and the
  # zip programs that check the rewritten ones.
  libreoffice-writer libimage-exiftool-perl libarchive-zip-perl zip unzip
  # Password-protected Office files: the fixture writer's AES and hashes, and two readers the
  # compound files and their decryption are checked with.
  python3-cryptography python3-olefile python3-msoffcrypto-tool
  # SVG drawings: thousands of real-world icons the import is compared on.
  papirus-icon-theme breeze-icon-theme
  # The window sample: SDL 2 for its window and clipboard; its smoke test runs under its own X
  # server and reads the clipboard back with xclip.
  libsdl2-dev xvfb xclip
  # HTML layout compared with two other HTML-to-PDF programs: word positions of their PDFs, page
  # counts and timings on the same pages (the second runs offscreen or under xvfb).
  weasyprint wkhtmltopdf
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
