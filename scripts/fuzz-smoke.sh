#!/usr/bin/env bash
# Runs every libFuzzer target of a build made with -DTQ_BUILD_FUZZERS=ON (scripts/test.sh makes
# one) for a bounded time on seeds made from the PDF test files. A crash, leak, timeout or
# runaway allocation fails the script.
#   fuzz-smoke.sh BUILD_DIR [SECONDS_EACH]   (default 12 seconds a fuzzer; 0 runs none)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: fuzz-smoke.sh BUILD_DIR [SECONDS_EACH]}
each=${2:-12}
[ "$each" -gt 0 ] || { echo "fuzz-smoke: skipped"; exit 0; }
mapfile -t fuzzers < <(grep -oP '^tq_fuzzer\(\K\w+' fuzz/CMakeLists.txt)
cmake --build "$build" --target "${fuzzers[@]}" >/dev/null

# Seeds: every generated file small enough to mutate quickly (the test build's PDF files where it
# has made them, made here otherwise).
fixtures="$build/tests/data/pdf"
if [ ! -f "$fixtures/manifest.txt" ]; then
  fixtures="$build/fuzz-fixtures"
  bash tests/data/make_fixtures.sh "$fixtures" >/dev/null
fi
seeds="$build/fuzz-seeds"
rm -rf "$seeds" && mkdir -p "$seeds"
find "$fixtures" -maxdepth 1 -name '*.pdf' -size -256k -exec cp {} "$seeds" \;
# Seeds of one fuzzer only, in $build/fuzz-seeds-<fuzzer>: storage files, which the PDF test
# files are not.
rm -rf "$build/fuzz-seeds-storage_fuzzer"
python3 fuzz/storage_seeds.py "$build/fuzz-seeds-storage_fuzzer"
# Saved stores of trusted certificates, made with the openssl command line.
rm -rf "$build/fuzz-seeds-trust_store_fuzzer"
python3 fuzz/trust_store_seeds.py "$build/fuzz-seeds-trust_store_fuzzer"
# Signatures, time-stamp replies and key files made with the openssl command line.
rm -rf "$build/fuzz-seeds-crypto_der_fuzzer"
bash fuzz/crypto_der_seeds.sh "$build/fuzz-seeds-crypto_der_fuzzer"
# Invoice PDFs made by pikepdf, valid and broken, for the invoice check fuzzer.
rm -rf "$build/fuzz-seeds-einvoice_open_fuzzer" && mkdir -p "$build/fuzz-seeds-einvoice_open_fuzzer"
/usr/bin/python3 tests/metadata/invoice_fixtures.py "$build/fuzz-invoice-fixtures" >/dev/null
cp "$build"/fuzz-invoice-fixtures/pk_*.pdf "$build"/fuzz-invoice-fixtures/broken_*.pdf \
  "$build/fuzz-seeds-einvoice_open_fuzzer"
# The fixture fonts (made by fontTools with the system Python).
fonts="$build/tests/data/fonts"
if [ ! -f "$fonts/done.txt" ]; then
  fonts="$build/fuzz-fonts"
  /usr/bin/python3 tests/fonts/programs/make_font_fixtures.py "$fonts" >/dev/null
fi
find "$fonts" -maxdepth 1 \( -name '*.ttf' -o -name '*.ttc' \) -exec cp {} "$seeds" \;
# The two smallest URW fonts as Type 1 and as OpenType with CFF outlines.
for f in StandardSymbolsPS D050000L; do
  cp /usr/share/fonts/type1/urw-base35/$f.t1 /usr/share/fonts/opentype/urw-base35/$f.otf "$seeds" 2>/dev/null || true
done
# MATH tables alone for the MATH table fuzzer (16 bytes of sizes, then the table): the fixture
# tables and those of two math fonts.
rm -rf "$build/fuzz-seeds-math_table_fuzzer" && mkdir -p "$build/fuzz-seeds-math_table_fuzzer"
math_fixtures="$build/tests/data/math"
if [ ! -f "$math_fixtures/done.txt" ]; then
  math_fixtures="$build/fuzz-math"
  /usr/bin/python3 tests/fonts/programs/make_math_fixtures.py "$math_fixtures" >/dev/null
fi
for f in "$math_fixtures"/seeds/*.bin; do
  { printf '\0\0\0\0\0\0\x08\x40\0\0\0\0\0\0\x3e\x40'; cat "$f"; } >"$build/fuzz-seeds-math_table_fuzzer/$(basename "$f")"
done
# Metafiles written by the fixture program, each behind the byte that picks the import flags.
rm -rf "$build/fuzz-seeds-emf_import_fuzzer" "$build/fuzz-emf" && mkdir -p "$build/fuzz-seeds-emf_import_fuzzer"
if cmake --build "$build" --target make_emf_fixtures >/dev/null 2>&1; then
  mkdir -p "$build/fuzz-emf" && "$build/tests/make_emf_fixtures" "$build/fuzz-emf"
  for f in "$build"/fuzz-emf/*.emf; do
    { printf '\001'; cat "$f"; } >"$build/fuzz-seeds-emf_import_fuzzer/$(basename "$f")"
  done
fi
# DXF drawings of the fixture script, text and binary.
rm -rf "$build/fuzz-seeds-dxf_import_fuzzer" && mkdir -p "$build/fuzz-seeds-dxf_import_fuzzer"
/usr/bin/python3 tests/data/make_dxf_fixtures.py "$build/fuzz-seeds-dxf_import_fuzzer" >/dev/null 2>&1 || true
rm -f "$build/fuzz-seeds-dxf_import_fuzzer/manifest.txt"
# MathML formulas: the gallery and the small hostile ones.
rm -rf "$build/fuzz-seeds-mathml_import_fuzzer" "$build/fuzz-mathml" && mkdir -p "$build/fuzz-seeds-mathml_import_fuzzer"
/usr/bin/python3 tests/data/make_mathml_fixtures.py "$build/fuzz-mathml" >/dev/null
find "$build/fuzz-mathml" -name '*.mml' -size -64k -exec cp {} "$build/fuzz-seeds-mathml_import_fuzzer" \;
# SVG drawings: the feature drawings of the rsvg comparison and 200 installed icons.
rm -rf "$build/fuzz-seeds-svg_import_fuzzer"
/usr/bin/python3 tests/vector/orvane_svg_vs_peers.py --seeds "$build/fuzz-seeds-svg_import_fuzzer"
# FDF and XFDF files, for the form-data fuzzer.
rm -rf "$build/fuzz-seeds-form_data_fuzzer"
cp -r fuzz/form_data_seeds "$build/fuzz-seeds-form_data_fuzzer"
# Pictures, values and a localeSet, for the XFA picture fuzzer.
rm -rf "$build/fuzz-seeds-xfa_picture_fuzzer"
cp -r fuzz/xfa_picture_seeds "$build/fuzz-seeds-xfa_picture_fuzzer"
# Calculator programs, for the calculator fuzzer.
rm -rf "$build/fuzz-seeds-ps_calculator_fuzzer"
cp -r fuzz/ps_calculator_seeds "$build/fuzz-seeds-ps_calculator_fuzzer"
# Scripts and values, for the form-script fuzzer.
# The viewer control's page, and texts of the tool-mode enumeration.
rm -rf "$build/fuzz-seeds-xaml_markup_fuzzer" && mkdir -p "$build/fuzz-seeds-xaml_markup_fuzzer"
cp resources/viewer/OrvaneViewer.xaml "$build/fuzz-seeds-xaml_markup_fuzzer"
rm -rf "$build/fuzz-seeds-enum_text_fuzzer" && mkdir -p "$build/fuzz-seeds-enum_text_fuzzer"
printf 'tool_mode_ink, tool_mode_eraser' >"$build/fuzz-seeds-enum_text_fuzzer/names"
printf ' tool_mode_annot , 1 ' >"$build/fuzz-seeds-enum_text_fuzzer/mixed"
printf -- '-2147483648,12abc' >"$build/fuzz-seeds-enum_text_fuzzer/numbers"
rm -rf "$build/fuzz-seeds-form_script_fuzzer"
cp -r fuzz/form_script_seeds "$build/fuzz-seeds-form_script_fuzzer"
# Font dictionaries with their streams, for the font object fuzzer.
rm -rf "$build/fuzz-seeds-font_object_fuzzer"
python3 fuzz/font_object_seeds.py "$build/fuzz-seeds-font_object_fuzzer"
# The same fonts for the PDF/A repair fuzzer (the last byte picks its level).
rm -rf "$build/fuzz-seeds-pdfa_font_repair_fuzzer"
cp -r "$build/fuzz-seeds-font_object_fuzzer" "$build/fuzz-seeds-pdfa_font_repair_fuzzer"
# CMap text for the CMap fuzzer: small hand-made maps and a few predefined ones of poppler-data.
rm -rf "$build/fuzz-seeds-cmap_fuzzer"
cp -r fuzz/cmap_seeds "$build/fuzz-seeds-cmap_fuzzer"
for f in 90ms-RKSJ-V UniJIS-UCS2-V UniKS-UTF16-V; do
  find /usr/share/poppler/cMap -name "$f" -exec cp {} "$build/fuzz-seeds-cmap_fuzzer" \; 2>/dev/null || true
done
# Symbols drawn from zint's module dump, for the barcode decode fuzzer.
rm -rf "$build/fuzz-seeds-barcode_decode_fuzzer"
python3 fuzz/barcode_decode_seeds.py "$build/fuzz-seeds-barcode_decode_fuzzer"
# Image dictionaries with their samples, for the image decode fuzzer.
rm -rf "$build/fuzz-seeds-image_decode_fuzzer"
python3 fuzz/image_decode_seeds.py "$build/fuzz-seeds-image_decode_fuzzer"
fuzz/image_codec_seeds.sh "$build/fuzz-seeds-image_codec_fuzzer"  # image files for the image codec fuzzer
# Colour spaces for the colour-space fuzzer, and ICCBased spaces over the test profiles.
rm -rf "$build/fuzz-seeds-colour_space_fuzzer"
cp -r fuzz/colour_space_seeds "$build/fuzz-seeds-colour_space_fuzzer"
for f in sgray default_cmyk; do
  [ -f /usr/share/color/icc/ghostscript/$f.icc ] &&
    { printf '[/ICCBased 4 0 R]\0'; cat /usr/share/color/icc/ghostscript/$f.icc; } > "$build/fuzz-seeds-colour_space_fuzzer/icc_$f"
done
# Content over the page render fuzzer's fixed resources.
rm -rf "$build/fuzz-seeds-page_render_fuzzer"
cp -r fuzz/page_render_seeds "$build/fuzz-seeds-page_render_fuzzer"
# Content over the rewrite fuzzer's fixed resources, one processor per first byte.
rm -rf "$build/fuzz-seeds-content_rewrite_fuzzer"
cp -r fuzz/content_rewrite_seeds "$build/fuzz-seeds-content_rewrite_fuzzer"
# Content over the rich content fuzzer's fixed resources.
rm -rf "$build/fuzz-seeds-rich_content_fuzzer"
cp -r fuzz/rich_content_seeds "$build/fuzz-seeds-rich_content_fuzzer"
# Page-label, named-destination, outline and action files for the navigation fuzzer.
rm -rf "$build/fuzz-seeds-navigation_fuzzer"
python3 fuzz/navigation_seeds.py "$build/fuzz-seeds-navigation_fuzzer"
# Layer and tagged files, with their hostile variants, for the structure fuzzer.
rm -rf "$build/fuzz-seeds-structure_fuzzer"
python3 fuzz/structure_seeds.py "$build/fuzz-seeds-structure_fuzzer"
# Both sets again for the runtime navigation fuzzer, which reaches the same objects through the
# public classes, and the runtime fixtures (actions of every kind, outlines, articles, parts,
# forms, layers, tagged pages).
rm -rf "$build/fuzz-seeds-runtime_navigation_fuzzer"
python3 fuzz/navigation_seeds.py "$build/fuzz-seeds-runtime_navigation_fuzzer"
python3 fuzz/structure_seeds.py "$build/fuzz-seeds-runtime_navigation_fuzzer"
runtime_fixtures="$build/tests/data/runtime"
if [ ! -f "$runtime_fixtures/manifest.txt" ]; then
  runtime_fixtures="$build/fuzz-runtime-fixtures"
  python3 tests/data/make_runtime_fixtures.py "$runtime_fixtures" >/dev/null
fi
find "$runtime_fixtures" -maxdepth 1 -name '*.pdf' -size -256k -exec cp {} "$build/fuzz-seeds-runtime_navigation_fuzzer" \;
# Annotation dictionaries (shapes, widgets, watermarks, looping threads) for the annotation fuzzer.
rm -rf "$build/fuzz-seeds-annotation_fuzzer"
cp -r fuzz/annotation_seeds "$build/fuzz-seeds-annotation_fuzzer"
rm -rf "$build/fuzz-seeds-runtime_annotation_fuzzer"
cp -r fuzz/annotation_seeds "$build/fuzz-seeds-runtime_annotation_fuzzer"
# Tagged files with their hostile variants also serve the PDF/A and optimizer fuzzer.
rm -rf "$build/fuzz-seeds-pdfa_fuzzer"
python3 fuzz/structure_seeds.py "$build/fuzz-seeds-pdfa_fuzzer"
# Measure dictionaries (rectilinear, geospatial) that double as map frames, for the measure fuzzer.
rm -rf "$build/fuzz-seeds-measure_fuzzer"
cp -r fuzz/measure_seeds "$build/fuzz-seeds-measure_fuzzer"
# XMP packets for the XMP fuzzer.
rm -rf "$build/fuzz-seeds-xmp_fuzzer"
cp -r fuzz/xmp_seeds "$build/fuzz-seeds-xmp_fuzzer"
# Invoice XML for the invoice fuzzer.
rm -rf "$build/fuzz-seeds-invoice_xml_fuzzer"
cp -r fuzz/invoice_xml_seeds "$build/fuzz-seeds-invoice_xml_fuzzer"
# Schemas and documents for the schema validator.
rm -rf "$build/fuzz-seeds-xml_schema_fuzzer"
cp -r fuzz/xml_schema_seeds "$build/fuzz-seeds-xml_schema_fuzzer"
# Navigator packages with their hostile variants, and small archives, for the navigator package
# fuzzer; portfolios and part trees with their hostile variants for the portfolio fuzzer.
rm -rf "$build/fuzz-seeds-nav_package_fuzzer" "$build/zip-fixtures" && mkdir -p "$build/fuzz-seeds-nav_package_fuzzer"
python3 tests/documents/packages/make_zip_fixtures.py "$build/zip-fixtures" >/dev/null
cp "$build"/zip-fixtures/*.navigator "$build"/zip-fixtures/{raw_ok,edge,names,overlap,truncated}.zip \
  "$build/fuzz-seeds-nav_package_fuzzer"
# Office packages of pandoc and openpyxl, with pieces and hostile relationships.
rm -rf "$build/fuzz-seeds-opc_package_fuzzer" "$build/opc-fixtures" && mkdir -p "$build/fuzz-seeds-opc_package_fuzzer"
/usr/bin/python3 tests/documents/packages/make_opc_fixtures.py "$build/opc-fixtures" >/dev/null
find "$build/opc-fixtures" -type f ! -name 'many_rels.zip' ! -name '*.md' -size -64k \
  -exec cp {} "$build/fuzz-seeds-opc_package_fuzzer" \;
# The docProps parts of LibreOffice's DOCX files and of their rewritten copies.
rm -rf "$build/fuzz-seeds-office_properties_fuzzer" "$build/property-fixtures"
mkdir -p "$build/fuzz-seeds-office_properties_fuzzer"
/usr/bin/python3 tests/ooxml/make_property_fixtures.py "$build/property-fixtures" >/dev/null
for f in "$build"/property-fixtures/{properties,vectors,zones,claims,doctype}.docx; do
  for p in core app custom; do
    unzip -p "$f" "docProps/$p.xml" >"$build/fuzz-seeds-office_properties_fuzzer/$(basename "$f" .docx)-$p.xml" || true
  done
done
# PalmDOC, MOBI and KF8 books of the book writer, hostile ones included, for the MOBI fuzzer
# (the font bombs are too large to mutate quickly).
rm -rf "$build/fuzz-seeds-mobi_fuzzer" "$build/mobi-fixtures" && mkdir -p "$build/fuzz-seeds-mobi_fuzzer"
/usr/bin/python3 tests/documents/mobi/make_mobi_books.py "$build/mobi-fixtures" >/dev/null
find "$build/mobi-fixtures" -type f \( -name '*.mobi' -o -name '*.azw3' -o -name '*.pdb' \) -size -64k \
  -exec cp {} "$build/fuzz-seeds-mobi_fuzzer" \;
# Compound files and protected Office files of the Office fixture writer, hostile ones included,
# and their encryption descriptions for the encryption fuzzer.
rm -rf "$build/fuzz-seeds-compound_file_fuzzer" "$build/fuzz-seeds-office_encryption_fuzzer" "$build/office-fixtures"
mkdir -p "$build/fuzz-seeds-compound_file_fuzzer" "$build/fuzz-seeds-office_encryption_fuzzer"
/usr/bin/python3 tests/ooxml/make_office_fixtures.py "$build/office-fixtures" >/dev/null
find "$build/office-fixtures" -type f \( -name '*.cfb' -o -name '*.docx' \) -size -64k \
  -exec cp {} "$build/fuzz-seeds-compound_file_fuzzer" \;
/usr/bin/python3 - "$build/fuzz-seeds-compound_file_fuzzer" "$build/fuzz-seeds-office_encryption_fuzzer" <<'PY'
import os, sys, olefile
for name in os.listdir(sys.argv[1]):
    try:
        with olefile.OleFileIO(os.path.join(sys.argv[1], name)) as ole:
            info = ole.openstream("EncryptionInfo").read()
    except Exception:
        continue
    open(os.path.join(sys.argv[2], name + ".info"), "wb").write(info)
PY
# pandoc's EPUB 2, EPUB 3 and FictionBook books and the small hostile books of the e-book tests,
# for the EPUB and FictionBook fuzzers.
rm -rf "$build/fuzz-seeds-epub_open_fuzzer" "$build/fuzz-seeds-fb2_package_fuzzer" "$build/ebook-fixtures"
mkdir -p "$build/fuzz-seeds-epub_open_fuzzer" "$build/fuzz-seeds-fb2_package_fuzzer"
/usr/bin/python3 tests/documents/ebooks/make_ebook_fixtures.py "$build/ebook-fixtures" >/dev/null
cp "$build"/ebook-fixtures/*.epub "$build/fuzz-seeds-epub_open_fuzzer"
cp "$build"/ebook-fixtures/*.fb2 "$build/fuzz-seeds-fb2_package_fuzzer"
# XPS and OpenXPS packages with their hostile variants.
rm -rf "$build/fuzz-seeds-xps_package_fuzzer" && mkdir -p "$build/fuzz-seeds-xps_package_fuzzer"
/usr/bin/python3 tests/xps/make_xps_fixtures.py "$build/fuzz-seeds-xps_package_fuzzer" >/dev/null
find "$build/fuzz-seeds-xps_package_fuzzer" -type f ! -name '*.xps' ! -name '*.oxps' -delete
# The same packages for the resource fuzzer, whose resources.xps holds every kind of resource part.
rm -rf "$build/fuzz-seeds-xps_resources_fuzzer"
cp -r "$build/fuzz-seeds-xps_package_fuzzer" "$build/fuzz-seeds-xps_resources_fuzzer"
rm -rf "$build/fuzz-seeds-portfolio_fuzzer"
python3 tests/pdf/document/make_portfolio_fixtures.py "$build/fuzz-seeds-portfolio_fuzzer" >/dev/null
python3 tests/pdf/document/make_part_fixtures.py "$build/fuzz-seeds-portfolio_fuzzer" >/dev/null
find "$build/fuzz-seeds-portfolio_fuzzer" -type f ! -name '*.pdf' -delete
# The fixed pages of those packages for the markup fuzzer.
rm -rf "$build/fuzz-seeds-xps_markup_fuzzer" && mkdir -p "$build/fuzz-seeds-xps_markup_fuzzer"
for package in "$build"/fuzz-seeds-xps_package_fuzzer/{render_*,text,letter_xps}.*; do
  unzip -Z1 "$package" 2>/dev/null | grep '\.fpage$' | while read -r page; do
    unzip -p "$package" "$page" >"$build/fuzz-seeds-xps_markup_fuzzer/$(basename "$package")-$(echo "$page" | tr / _)"
  done
done
# A signature part as the signer writes it, for the signature fuzzer.
rm -rf "$build/fuzz-seeds-xps_signature_fuzzer" && cp -r fuzz/xps_signature_seeds "$build/fuzz-seeds-xps_signature_fuzzer"
# The same pages for the XPS to PDF converter.
rm -rf "$build/fuzz-seeds-xps_to_pdf_fuzzer"
cp -r "$build/fuzz-seeds-xps_markup_fuzzer" "$build/fuzz-seeds-xps_to_pdf_fuzzer"
# The starts of the pages producers write, and of hostile ones, for the page header fuzzer.
rm -rf "$build/fuzz-seeds-xps_page_header_fuzzer" && mkdir -p "$build/fuzz-seeds-xps_page_header_fuzzer"
for package in "$build"/fuzz-seeds-xps_package_fuzzer/{page_starts,hostile_pages,letter_oxps}.*; do
  unzip -Z1 "$package" 2>/dev/null | grep '\.fpage$' | while read -r page; do
    seed="$build/fuzz-seeds-xps_page_header_fuzzer/$(basename "$package")-$(echo "$page" | tr / _)"
    # The start is what the scan reads; truncate, as a pipe into head would end unzip early.
    unzip -p "$package" "$page" >"$seed" && truncate -s '<4096' "$seed"
  done
done
# Patterns and page texts for the search fuzzer.
rm -rf "$build/fuzz-seeds-search_regex_fuzzer"
cp -r fuzz/search_regex_seeds "$build/fuzz-seeds-search_regex_fuzzer"
# The content fuzzer starts from the decoded content of the first pages of those files.
rm -rf "$build/fuzz-seeds-content_fuzzer" && mkdir -p "$build/fuzz-seeds-content_fuzzer"
for pdf in "$fixtures"/*.pdf; do
  for page in 1 2 3; do
    mutool show -b "$pdf" "pages/$page/Contents" >"$build/fuzz-seeds-content_fuzzer/$(basename "$pdf" .pdf)-$page" \
      2>/dev/null || true
  done
done
find "$build/fuzz-seeds-content_fuzzer" -size 0 -delete
# Stylesheets for the CSS parser: the awkward cases and a few small sheets Debian installs.
rm -rf "$build/fuzz-seeds-css_parser_fuzzer" && mkdir -p "$build/fuzz-seeds-css_parser_fuzzer"
{ printf '\0'; cat tests/data/css_awkward.css; } >"$build/fuzz-seeds-css_parser_fuzzer/awkward.css"
mapfile -t sheets < <(find /usr/share -name '*.css' -type f -size -16k 2>/dev/null | sort)
for f in "${sheets[@]:0:20}"; do
  { printf '\0'; cat "$f"; } >"$build/fuzz-seeds-css_parser_fuzzer/$(basename "$f" .css)-$(echo "$f" | md5sum | cut -c1-8).css"
done

# WAV files of every format the codec reads (made by sox), for the WAV fuzzer; multimedia
# dictionaries (renditions, clips, play and screen parameters, a sound) for the PDF one.
rm -rf "$build/fuzz-seeds-wav_fuzzer" "$build/fuzz-wav" && mkdir -p "$build/fuzz-seeds-wav_fuzzer"
python3 tests/data/make_wav_fixtures.py "$build/fuzz-wav" >/dev/null
for f in "$build"/fuzz-wav/*.wav; do head -c 4096 "$f" >"$build/fuzz-seeds-wav_fuzzer/$(basename "$f")"; done
# Ink files of our own writer, for the ISF fuzzer.
rm -rf "$build/fuzz-seeds-isf_fuzzer" && python3 tests/data/make_isf_fixtures.py "$build/fuzz-seeds-isf_fuzzer"
rm -f "$build"/fuzz-seeds-isf_fuzzer/*.json "$build"/fuzz-seeds-isf_fuzzer/*.expect "$build"/fuzz-seeds-isf_fuzzer/manifest.txt
# U3D files of our own writer (scene, line sets in both codings, hostile ones), for the U3D fuzzer.
rm -rf "$build/fuzz-seeds-u3d_fuzzer" && python3 tests/data/make_u3d_fixtures.py "$build/fuzz-seeds-u3d_fuzzer"
rm -f "$build"/fuzz-seeds-u3d_fuzzer/manifest.txt "$build"/fuzz-seeds-u3d_fuzzer/hostile_nested_chains.u3d \
  "$build"/fuzz-seeds-u3d_fuzzer/hostile_chain_*.u3d "$build"/fuzz-seeds-u3d_fuzzer/coded_values.*
rm -rf "$build/fuzz-seeds-media_pdf_fuzzer" && mkdir -p "$build/fuzz-seeds-media_pdf_fuzzer"
printf '%s' '<< /S /SR /N (a) /MH << /C << /R 8 /Z << /V [640 480] /M 9 >> >> >> /R [<< /S /MR /C << /S /MCD /CT (video/mp4) /Alt [(en) (x)] /P << /TF (TEMPACCESS) >> >> /P << /MH << /D << /S /T /T << /S /S /V 2.5 >> >> /F 3 >> >> /SP << /BE << /W 0 /B [1 0 0] /O 0.5 /F << /D [320 240] /T false /TT [(fr) (y)] >> >> >> >> 4 0 R] >>' \
  >"$build/fuzz-seeds-media_pdf_fuzzer/selector"
printf '%s' '<< /S /MCS /D << /S /MCS /D << /S /MCD /D << /Type /Filespec /F (a.wav) >> >> >> >>' \
  >"$build/fuzz-seeds-media_pdf_fuzzer/section"
printf '%s\nstream\n\x01\x02\x03\x04\nendstream' '<< /Type /Sound /R 8000 /B 16 /C 2 /E /Signed /Length 4 >>' \
  >"$build/fuzz-seeds-media_pdf_fuzzer/sound"
# 3D streams, views, annotations, a GoTo3DView action and rich-media content.
printf '%s\nstream\nPRC\nendstream' '<< /Type /3D /Subtype /PRC /VA [<< /IN (a) /MS /M /C2W [1 0 0 0 1 0 0 0 1 0 0 5] /CO 5 /BG << /C [0.5] /CS /DeviceGray >> /RM << /Subtype /TransparentBoundingBoxOutline /FC [/DeviceRGB 1] >> /LS << /Subtype /CAD >> /MA [<< /Subtype /LD3 /TRL (x) >>] /NA [<< /Type /3DNode >>] >> << /IN (b) /RM << /Subtype /Transparen >> >>] /DV (a) /OnInstantiate 4 0 R /Length 3 >>' \
  >"$build/fuzz-seeds-media_pdf_fuzzer/scene3d"
printf '%s' '<< /Type /Annot /Subtype /3D /Rect [0 0 9 9] /3DD << /Type /3DRef /3DD 4 0 R >> /3DV /L /S /GoTo3DView /TA 4 0 R /V 0 >>' \
  >"$build/fuzz-seeds-media_pdf_fuzzer/artwork"
printf '%s' '<< /Type /Annot /Subtype /RichMedia /RichMediaContent << /Assets << /Names [(m.prc) << /F (m.prc) >>] >> /Configurations [<< /Instances [<< /Subtype /3D /Asset << /F (m.prc) >> /Params << >> >>] >>] /Views [<< /IN (v) /RM << /Subtype /Sha >> >>] >> /RichMediaSettings << /Activation << /View << /IN (w) >> >> >> >>' \
  >"$build/fuzz-seeds-media_pdf_fuzzer/richmedia"

# Tiny clips of the containers the media reader accepts (made by ffmpeg), for the media source one.
rm -rf "$build/fuzz-seeds-media_source_fuzzer" && mkdir -p "$build/fuzz-seeds-media_source_fuzzer"
media_seed() {
  local name=$1
  shift
  ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=32x24:rate=5:duration=0.6 -f lavfi \
    -i sine=sample_rate=8000:duration=0.6 "$@" "$build/fuzz-seeds-media_source_fuzzer/$name" || true
}
media_seed h264.mkv -c:v libx264 -preset ultrafast
media_seed vp9.webm -c:v libvpx-vp9 -deadline realtime
media_seed part2.avi -c:v mpeg4
media_seed tone.wav -map 1

# Word-processing main parts over the DOCX fuzzer's fixed package: paragraphs, tabs, lists,
# merged and nested tables, sections, fields, links, changes and a picture.
rm -rf "$build/fuzz-seeds-docx_fuzzer" && /usr/bin/python3 fuzz/docx_seeds.py "$build/fuzz-seeds-docx_fuzzer"

mkdir -p "$build/fuzz-artifacts"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan_suppressions.txt${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Two fuzzers at a time: each is single-threaded.
run_one() {
  local fuzzer=$1 corpus="$build/fuzz-corpus/$1"
  mkdir -p "$corpus"
  local inputs=("$corpus" "$seeds")
  if [ -d "$build/fuzz-seeds-$fuzzer" ]; then inputs+=("$build/fuzz-seeds-$fuzzer"); fi
  if "$build/fuzz/$fuzzer" "${inputs[@]}" -max_total_time="$each" -timeout=25 -rss_limit_mb=2048 \
      -max_len=262144 -print_final_stats=1 -artifact_prefix="$build/fuzz-artifacts/$fuzzer-" \
      >"$build/$fuzzer.log" 2>&1; then
    echo "fuzz-smoke: $fuzzer ran ${each}s, $(grep -oP '^stat::number_of_executed_units:\s*\K\d+' "$build/$fuzzer.log") inputs"
  else
    tail -n 60 "$build/$fuzzer.log" >&2
    echo "fuzz-smoke: $fuzzer failed; the input is in $build/fuzz-artifacts/" >&2
    return 1
  fi
}
export -f run_one
export build each seeds
printf '%s\n' "${fuzzers[@]}" | xargs -P 2 -I{} bash -c 'run_one {}'
echo "fuzz-smoke: all ${#fuzzers[@]} fuzzers ran clean"
