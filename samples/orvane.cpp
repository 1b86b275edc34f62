// orvane: the sample host program over the engine's public classes.
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/version.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/document/find_inherited_entry.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "samples/actions_command.h"
#include "samples/afrun_command.h"
#include "samples/annotate_command.h"
#include "samples/annots_command.h"
#include "samples/arguments.h"
#include "samples/cert_command.h"
#include "samples/combine_commands.h"
#include "samples/compose_command.h"
#include "samples/content_probe_commands.h"
#include "samples/control_command.h"
#include "samples/css_command.h"
#include "samples/dests_command.h"
#include "samples/document_walk.h"
#include "samples/ebook_command.h"
#include "samples/edit_command.h"
#include "samples/embed_command.h"
#include "samples/fields_command.h"
#include "samples/xfa_command.h"
#include "samples/files_commands.h"
#include "samples/fill_command.h"
#include "samples/flatten_command.h"
#include "samples/font_command.h"
#include "samples/fonts_command.h"
#include "samples/formdata_command.h"
#include "samples/image_command.h"
#include "samples/image_replace_command.h"
#include "samples/imageinfo_command.h"
#include "samples/import_command.h"
#include "samples/invoice_command.h"
#include "samples/labels_command.h"
#include "samples/layout_command.h"
#include "samples/layout_doc_make.h"
#include "samples/layout_doc_show.h"
#include "samples/measure_command.h"
#include "samples/media_commands.h"
#include "samples/ink_command.h"
#include "samples/u3d_command.h"
#include "samples/barcode_command.h"
#include "samples/names_command.h"
#include "samples/docx_command.h"
#include "samples/office_command.h"
#include "samples/opc_command.h"
#include "samples/xps_command.h"
#include "samples/zip_command.h"
#include "samples/optimize_commands.h"
#include "samples/outline_command.h"
#include "samples/page_image_command.h"
#include "samples/paginate_command.h"
#include "samples/web_import_command.h"
#include "samples/pdfa_fonts_command.h"
#include "samples/portfolio_commands.h"
#include "samples/picture_command.h"
#include "samples/print_command.h"
#include "samples/scan_command.h"
#include "samples/render_command.h"
#include "samples/rewrite_command.h"
#include "samples/rich_command.h"
#include "samples/rich_xhtml_command.h"
#include "samples/richtext_command.h"
#include "samples/save_commands.h"
#include "samples/search_command.h"
#include "samples/security_options.h"
#include "samples/shape_command.h"
#include "samples/shapes_command.h"
#include "samples/sign_command.h"
#include "samples/stream_copy_command.h"
#include "samples/structure_commands.h"
#include "samples/style_command.h"
#include "samples/syntax_writer.h"
#include "samples/text_command.h"
#include "samples/to_pdf_command.h"
#include "samples/transcode_command.h"
#include "samples/view_command.h"
#include "samples/xmp_command.h"
#include "samples/xmp_public_command.h"
#include "samples/zugferd_command.h"

namespace {

using namespace TQ;

// Exit status for a malformed command line. The command handlers return the same value 2 to ask
// for the help text, and Run compares against this constant to turn it into a call of Usage, so
// the two sides have to keep agreeing on the number.
constexpr int kUsageError = 2;
// Exit status for a well-formed command that could not be carried out: an object or page that is
// not there, an object of the wrong type, or an exception that reached main. Run passes it on
// without printing the help text.
constexpr int kEngineError = 1;

// Prints the whole help text and hands back the usage status, so that a caller can write "return
// Usage();" in one step. The text is kept by hand, apart from the comparisons in Run: a new
// command or option needs a change in both places.
int Usage() {
  // The adjacent literals join into one string, and that string is the format argument. A percent
  // sign meant for the reader must therefore be doubled: "OUT%%d.png" is printed as "OUT%d.png". A
  // single one would make fprintf look for an argument that is not passed. The text goes to
  // stderr, which keeps stdout for a command's own output.
  std::fprintf(
      stderr,
      "usage: orvane --version\n"
      "       orvane info FILE [--password PW]\n"
      "       orvane show FILE NUM [GEN] [--password PW]\n"
      "       orvane stream FILE NUM [--raw] [--password PW]\n"
      "       orvane walk FILE [--password PW]\n"
      "       orvane content FILE PAGE [--password PW]\n"
      "       orvane save IN OUT [--password PW] [--incremental] [--linearize]\n"
      "                  [--object-streams | --no-object-streams]\n"
      "                  [--encrypt rc4-40|rc4-128|aes-128|aes-256 --user-password U\n"
      "                   --owner-password O [--deny print,modify,copy,annotate,fill,extract,\n"
      "                   assemble,print-high]] [--decrypt]\n"
      "       orvane set-info IN OUT --title TEXT [--incremental] [--password PW]\n"
      "       orvane font FILE [--face N] [--glyph ID|U+XXXX] [--write OUT [--glyphs 0,5,7-9]]\n"
      "                   [--math [--size EM [--horizontal]]]\n"
      "       orvane names FILE [--tree Dests|EmbeddedFiles|JavaScript|...] [--password PW]\n"
      "       orvane fonts FILE [--password PW]\n"
      "       orvane dests FILE [--password PW]\n"
      "       orvane outline FILE [--password PW]\n"
      "       orvane actions FILE [--password PW]\n"
      "       orvane layers FILE [--show NAME] [--hide NAME] [--lock NAME] [--unlock NAME]\n"
      "                     [--remove NAME] [-o OUT] [--password PW]\n"
      "       orvane struct FILE [--remove-page-links PAGE -o OUT] [--password PW]\n"
      "       orvane annots FILE [--pages A-B] [--rebuild all|KIND,... -o OUT] [--password PW]\n"
      "       orvane annotate FILE -o OUT --page N (--add KIND --rect X1,Y1,X2,Y2 [--color R,G,B]\n"
      "                [--interior R,G,B] [--width W] [--points X,Y,...] [--quads ...] [--icon NAME]\n"
      "                [--contents TEXT] [--opacity A] [--file PATH] [--parent I]\n"
      "                | --remove I | --move I --before J | --copy-from PAGE:I)\n"
      "       orvane flatten FILE [--kinds KINDS] [--printable] [--visible] [--layers] -o OUT\n"
      "       orvane import FILE -o OUT.pdf [--format emf|dxf|mathml|svg] [--dpi N] [--flags HEX] "
      "[--no-emfplus]\n"
      "                     [--width W --height H]\n"
      "       orvane fields FILE [--xfa] [--password PW]\n"
      "       orvane xfa FILE [--packets] [--password PW]\n"
      "       orvane afrun FILE FIELD --trigger keystroke|format|validate|calculate [--value TEXT]\n"
      "                    [--script TEXT]\n"
      "       orvane fill IN OUT [--set NAME=TEXT]... [--check NAME=STATE]... [--select NAME=I,J]...\n"
      "                  [--reset] [--calculate] [--regenerate] [--incremental] [--xfa]\n"
      "                  [--password PW]\n"
      "       orvane formdata export FILE -o OUT --format fdf|xfdf [--fields A,B] [--exclude] [--empty]\n"
      "                  [--annots] [--author NAME] [--file-name NAME] [--password PW]\n"
      "       orvane formdata import FILE DATA -o OUT [--new-names] [--incremental] [--password PW]\n"
      "       orvane formdata submit FILE URL --format fdf|xfdf|html|pdf [--get] [--fields A,B]\n"
      "                  [--submit-field NAME] [--file-name NAME] [--author NAME] [--password PW]\n"
      "       orvane labels FILE [--add INDEX STYLE PREFIX START]... [-o OUT] [--password PW]\n"
      "       orvane media FILE [--audio N] [--video N] [--frame MS -o OUT.ppm]\n"
      "       orvane play FILE [--seconds S] [--seek MS]\n"
      "       orvane wav IN -o OUT\n"
      "       orvane multimedia FILE [--password PW]\n"
      "       orvane ink IN [-o OUT]\n"
      "       orvane u3d FILE\n"
      "       orvane barcode encode --kind pdf417|qr|datamatrix [--variant N] [--ecc N] [--columns N]\n"
      "                  [--size N] [--square] [--mode N] [--module-width N] [--module-height N]\n"
      "                  --width W --height H TEXT -o OUT.pbm\n"
      "       orvane barcode decode --kind pdf417|qr|datamatrix IN.pbm|pgm|png\n"
      "       orvane pages FILE [--delete N] [--move A B] [--insert-from SRC N] -o OUT\n"
      "       orvane combine OUT IN... [--pages IN:A-B] [--flags N]\n"
      "       orvane to-pdf IN... -o OUT [--flags N]\n"
      "       orvane parts FILE\n"
      "       orvane part-pdf FILE PATH -o OUT\n"
      "       orvane portfolio FILE [--mkdir PATH]... [--move KEY PATH]... [-o OUT]\n"
      "       orvane navigator PKG [--into FILE -o OUT] [--save-package OUT2]\n"
      "       orvane opc FILE [--set-part NAME=SRC]... [-o OUT]\n"
      "       orvane zip FILE [--extract NAME -o OUT]\n"
      "       orvane docx FILE (-o OUT.pdf | --dump)\n"
      "       orvane office info FILE [--password PW]\n"
      "       orvane office decrypt FILE --password PW -o OUT\n"
      "       orvane xps info FILE\n"
      "       orvane xps text FILE [--pages A-B] [--quads]\n"
      "       orvane xps links FILE\n"
      "       orvane xps sign IN OUT (--pfx P --password PW | --cert C --key K)\n"
      "                  [--digest sha256|sha384|sha512|sha1]\n"
      "       orvane xps sigs FILE [--trust CA.pem]...\n"
      "       orvane xps annots FILE\n"
      "       orvane xps public FILE\n"
      "       orvane xps public-sign IN OUT --pfx P --password PW\n"
      "       orvane xps to-pdf FILE -o OUT.pdf [--no-links] [--no-outline]\n"
      "       orvane xps from-pdf FILE.pdf -o OUT.xps [--openxps]\n"
      "       orvane xps combine OUT IN... [--pages IN:A-B]\n"
      "       orvane xps from-images OUT IMG...\n"
      "       orvane metadata FILE [--update -o OUT] [--password PW]\n"
      "       orvane xmp FILE [--level 1|11|13]\n"
      "       orvane xmp --public FILE...\n"
      "       orvane invoice check FILE [--xml] [--pdfa|--pdfa-b] [--extract OUT]\n"
      "       orvane invoice make XML PDF -o OUT [--zugferd2|--facturx] [--pdfa-a|--pdfa-b]\n"
      "       orvane invoice make XML --compose PAGES.json -o OUT [--zugferd2|--facturx] [--pdfa-b]\n"
      "                      [--attach FILE MIME]...\n"
      "       orvane optimize IN OUT [--clean MASK] [--tree]\n"
      "       orvane shrink IN OUT [--downsample THRESHOLD SCALE] [--recompress CODE]\n"
      "                     [--streams MASK]\n"
      "       orvane pdfa IN OUT --level 1a|1b|2a|2b|2u|3a|3b|3u\n"
      "       orvane attach FILE PATH... [--desc T] [--relationship R] -o OUT [--password PW]\n"
      "       orvane detach FILE (--all | --embedded | --name KEY) -o DIR [--password PW]\n"
      "       orvane measure FILE PAGE [--points \"x,y;x,y;...\"] [--password PW]\n"
      "       orvane zugferd FILE [--flags HEX]\n"
      "       orvane embed IN OUT [--missing] [--password PW]\n"
      "       orvane pdfa-fonts IN OUT --level 1a|1b|2a|2b|2u|3a|3b|3u [--password PW]\n"
      "       orvane write-text IN OUT --font FILE --text TEXT [--simple] [--page N]\n"
      "                         [--password PW]\n"
      "       orvane image FILE NUM [GEN] -o OUT.ppm|OUT.pnm|OUT.pam [--password PW]\n"
      "       orvane pictures FILE [--password PW]\n"
      "       orvane bbox FILE [--flags HEX] [--password PW]\n"
      "       orvane image-replace IN OUT NUM FILE [--filter none|flate|ccitt|dct|jpx]\n"
      "                            [--quality Q] [--password PW]\n"
      "       orvane shape --family NAME [--weight W] [--italic] [--rtl] TEXT|--text-file F\n"
      "       orvane css FILE.css [--match FILE.html]\n"
      "       orvane picture format|parse --category num|date|time|text --picture P --value V\n"
      "                      [--locale-set FILE.xml] [--locale NAME]\n"
      "       orvane style FILE.html|.xhtml|.fb2 [--settings JSON]\n"
      "       orvane ebook FILE.epub|.fb2|.mobi|.azw3|.prc|.pdb [--meta] [--toc] [--text] [--find PHRASE]\n"
      "                    [--cover OUT.png] [--pages] [--export-zip OUT.zip]\n"
      "       orvane paginate FILE.html|.xhtml|.fb2|.txt [--page a4|letter|WxH] [--margins T,R,B,L]\n"
      "                            [--columns N] [--font FAMILY] [--size PT] [--png DIR --dpi N]\n"
      "       orvane web-import (PATH | URL) [--follow-links] [--max-depth N] [--same-folder] [--types "
      "MASK]\n"
      "                         [--user U --password P] [--allow-web] [--public [-o OUT.pdf]]\n"
      "       orvane richtext [--font FAMILY] [--size S] [--width W] [--align left|center|right] [--rtl]\n"
      "                       [--shape] (TEXT | --file F)\n"
      "       orvane rich-xhtml (--read FILE.xhtml | --write RUNS.json)\n"
      "       orvane metrics --family NAME [--bold] [--italic] [--chars TEXT|--text-file F]\n"
      "       orvane imageinfo FILE\n"
      "       orvane text FILE [--pages A-B] [--flags HEX] [--quads | --annots [KINDS]]\n"
      "                  [--password PW]\n"
      "       orvane transcode IN OUT [--type bmp|jpeg|png|tiff|gif|jxr] [--quality Q] [--format "
      "CODE] [--profile ICC] [--alpha]\n"
      "       orvane print FILE -o OUT.pdf [--pages RANGE] [--select all|odd|even|fronts|backs]\n"
      "                   [--reverse] [--scaling none|fit-printable|shrink-printable|fit-paper|\n"
      "                   shrink-paper] [--paper a4|letter|WxH] [--margin MM] [--no-auto-rotate]\n"
      "                   [--no-center] [--per-page-paper] [--mode 0-3] [--dpi N] [--password PW]\n"
      "                   (--preview SHEET --max WxH -o OUT.png: the preview of a sheet)\n"
      "                   [--public [--queue NAME [--server HOST|SOCKET] [--copies N]]]\n"
      "                   (--public: through the public provider and the print system's task; a\n"
      "                   queue takes the job beside or instead of -o)\n"
      "       orvane scan --list | --device ID|NAME [--feeder] [--preview] [--mode color|gray|mono]\n"
      "                   [--dpi N]\n"
      "                   [--region X,Y,W,H (mm)] [--pixel-budget N] -o OUT%%d.png (one JSON line a\n"
      "                   device or page)\n"
      "       orvane capture [--generator ID=FILTER[=OPTIONS]]... --list | --device ID|NAME\n"
      "                   [--format rgb|gray] [--dpi N] -o OUT.png (the same over a camera; a\n"
      "                   generator such as testsrc2=size=640x480 becomes a camera)\n"
      "       orvane render FILE [--pages A-B] [-r DPI] [--annots [KINDS]] [--print]\n"
      "                    [--xfa] [--password PW] [--public (XPS through the public classes)]\n"
      "                    -o OUT.png|OUT.ppm|OUT.pnm (%%d: the page number; FILE may be XPS)\n"
      "       orvane page-image FILE PAGE [-r DPI] -o OUT.png|OUT.ppm [--password PW]\n"
      "                    (the page as an application's image source, 96 dpi by default)\n"
      "       orvane view FILE [--size WxH] [--mode 1-4] [--columns N] [--cover] [--horizontal]\n"
      "                  [--zoom Z | --fit page|width|height] [--rotate DEG] [--page N] [--cache MIB]\n"
      "                  [--delay MS] [--script FILE] [-o OUT.ppm] [--password PW]\n"
      "                  (script verbs for forms and undo: tab [shift], undo, redo, limit N,\n"
      "                  save OUT [--incremental])\n"
      "                  (script verbs also: type TEXT, keydown CODE [shift] [ctrl])\n"
      "                  (tools: tool MODE, touch press|move|release X Y, copy,\n"
      "                  pen [press|move|release] X Y PRESSURE, select-annot N, attach-annot TYPE)\n"
      "                  (popups: open-popup N, N an annotation of the current page from 0)\n"
      "                  (live notes: note KIND X Y W H, KIND sticky|highlight|underline|strikeout|\n"
      "                  line|square|circle|polyline|ink|stamp, points of the current page)\n"
      "                  (area tools: snapshot X Y W H OUT.ppm, lens W H X Y, crop X Y W H; view\n"
      "                  pixels, boxes printed as [l, b, r, t] of the page)\n"
      "                  (page content: tool 11, content-mode M, content-undo on|off)\n"
      "                  (rectangle marks: mark X Y W H, view pixels; the stylus: tool 9 with pen)\n"
      "       orvane view --custom N [the options of orvane view]\n"
      "                  (the built-in document of N pages through the custom controller; link\n"
      "                  events print {\"event\": 15, \"activity\", \"link\"})\n"
      "       orvane control FILE [--size WxH] [--dpi 96|144|...] [--steps N] [--script FILE]\n"
      "                  [-o OUT.png|OUT.ppm] [--password PW]\n"
      "                  (script verbs: press X Y [mouse|touch N|pen P], move X Y, release X Y,\n"
      "                  wheel D X Y [ctrl], key NAME|CODE [ctrl] [shift], advance MS, pinch X Y SCALE,\n"
      "                  pan DX DY, swipe DX DY, type TEXT, copy, paste, tool MODE)\n"
      "                  (--typed: each typed event as {\"typed\", \"kind\", \"class\"[, \"tool\"]})\n"
      "       orvane control FILE --call SCRIPT [the options of orvane control]\n"
      "                  (lines: Canvas.MEMBER, ZoomScale.MEMBER, Config.MEMBER, ConfigPDF.MEMBER,\n"
      "                  ConfigXPS.MEMBER with their arguments, ToolMode [NAME|N]; a JSON line each)\n"
      "       orvane rewrite IN OUT OP [OP options] [--pages A-B] [--password PW]\n"
      "       orvane edit IN OUT OP... (OP: --place PAGES SRC [--underlay] [--fit], --scale PAGES FX FY,\n"
      "                   --rotate-content PAGES DEG; PAGES N, A-B or all; SRC FILE.pdf:N or an image)\n"
      "       orvane edit IN OUT --thumbnails W H (every page's thumbnail at most W by H pixels)\n"
      "       orvane rich FILE [--pages A-B] [--password PW]\n"
      "       orvane rich IN --commit -o OUT [--pages A-B] [--password PW]\n"
      "       orvane shapes new CODE [--box X,Y,W,H] [--angle A] [--set NAME=VALUE]... [--text T]\n"
      "                  [--fill GREY] [--public] -o OUT.pdf\n"
      "       orvane shapes list FILE [--pages A-B] [--password PW]\n"
      "       orvane shapes gallery -o OUT.pdf [--fill GREY] [--angle A]\n"
      "       orvane compose -o SPEC.json (FILE[:RANGES])... [--links] [--password PW]\n"
      "                      [--public [--render OUT%%d.png [-r DPI]]]\n"
      "       orvane layout --family NAME --size PX --width W [--height H] [--no-wrap]\n"
      "                     [--ellipsis] [--align leading|center|trailing] [--bold]\n"
      "                     [--italic] [-o OUT.png] TEXT|--text-file F\n"
      "       orvane layout-doc make SRC.pdf --provider basic|office|transform|poster|booklet|table\n"
      "                     [--set NAME=VALUE]... [--page-set KIND[,RANGE|INDEX]] [--reverse]\n"
      "                     [--then PROVIDER ...]... [--ref DOC.pdf] [--import-nav] [--public]\n"
      "                     -o OUT.lpk\n"
      "       orvane layout-doc show PKG [--render PAGES -r DPI -o OUT%%d.png] [--steps N]\n"
      "       orvane cert show FILE [--password PW]\n"
      "       orvane cert create --subject \"CN=...,O=...\" --from D --to D [--usage LIST] [--ca]\n"
      "                          [--issuer PFX --issuer-password PW] -o OUT.pfx --password PW\n"
      "       orvane cert sign FILE (--pfx P --password PW | --cert C --key K.pem|K.pvk\n"
      "                        [--key-password PW]) [--format cades|pkcs7|pkcs7-sha1|x509-sha1]\n"
      "                        [--digest sha256|sha384|sha512|sha1]\n"
      "                        [--tsa URL [--tsa-user U --tsa-password P]] -o SIG.der\n"
      "       orvane cert verify SIG.der FILE [--trust CA.pem]... [--cert C]\n"
      "       orvane cert timestamp FILE --tsa URL [--digest D] -o TOKEN.der\n"
      "       orvane sign IN OUT (--pfx P --password PW | --cert C --key K) [--field NAME]\n"
      "              [--format cades|pkcs7|pkcs7-sha1|x509-sha1|doc-timestamp] [--digest D]\n"
      "              [--tsa URL [--tsa-user U --tsa-password P]] [--reason|--location|--contact T]\n"
      "              [--certify 1|2|3] [--incremental] [--password PW]\n"
      "       orvane sigs FILE [--password PW] [--trust CA.pem]... [--signed-revision N -o OUT]\n"
      "       orvane search FILE PATTERN [--regex] [--case] [--whole] [--back] [--context N]\n"
      "                     [--pages A-B] [--public] [--password PW]\n"
      "       orvane stream-copy IN OUT [--chunked]\n");
  // This is the value that Run returns to main, and so the exit status of the process.
  return kUsageError;
}

// The generation the document lists for `number` (0 when it lists none).
uint32_t ListedGeneration(PDF::CDom& dom, uint32_t number) {
  // A linear search over the ids that ListObjects reports, the same list Info counts. The first
  // entry with the number decides, and its generation is returned at once.
  for (const Sample::ObjectId& id : Sample::ListObjects(dom)) {
    if (id.number == number) return id.generation;
  }
  // Not an error at this point: the caller goes on to resolve the number with generation 0, and it
  // is that lookup which finds out whether the object exists.
  return 0;
}

// Resolves an object id for Show and Stream and reports a miss itself, so a caller only has to
// test for null and return kEngineError. The result is a plain pointer that takes no reference;
// both callers keep the document in a smart pointer for as long as they use the object.
PDF::IObject* FindObject(PDF::CDom& dom, uint32_t number, std::optional<uint32_t> generation) {
  // An explicit generation is taken as given, even when the document lists another one. Without
  // one the listed generation is looked up: for number 12, listed as 12 3, the id becomes {12, 3},
  // so the user need not know about the 3.
  const Sample::ObjectId id{number, generation ? *generation : ListedGeneration(dom, number)};
  PDF::IObject* object = Sample::ResolveObject(dom, id);
  // The message shows the id that was tried, including a generation the user did not type. An
  // unlisted object 99 asked for without a generation is reported as "99 0".
  if (!object) std::fprintf(stderr, "orvane: object %u %u is not in the file\n", id.number, id.generation);
  return object;
}

// Writes a block of bytes to stdout by length and not as a C string, so zero bytes inside PDF
// strings or stream data pass through unchanged. A short write leaves by exception, which is why
// the callers have no result to check.
void WriteOut(const void* data, size_t size) {
  // An empty block is skipped before fwrite is reached. Otherwise anything less than the full size
  // counts as failure: 4096 bytes asked and 1000 written throws, where a return would let the
  // command end with status 0 and a cut-off output.
  if (size && std::fwrite(data, 1, size, stdout) != size) ThrowEngineError(ErrorSystem);
}

// Prints one JSON object on one line. Each value is worked out before the single printf call
// starts, so an exception while the pages or objects are being read leaves stdout without a
// half-written line.
int Info(const char* path) {
  // Only the path is passed, because a password option has already been removed from the arguments
  // by the time Run calls this. The smart pointer has to outlive the references taken from the
  // document below.
  ISmartPtr<PDF::CDoc> doc = Sample::OpenProtectedFile(path);
  PDF::CDom& dom = doc->GetDom();
  const PDF::CCommonDocProps& options = dom.GetSaveOptions();
  // The count comes from the document's page collection, while Content checks its page number
  // against the list of page dictionaries in the page tree.
  const uint32_t pages = doc->GetPages()->GetCount();
  // Counts the ids in the list, not the objects that can be read. Walk is the command that reports
  // failures.
  const size_t objects = Sample::ListObjects(dom).size();
  // The three flags are printed as the bare words true and false, so that they are JSON booleans
  // and not strings. The format specifiers follow the argument types: %d for the revision count,
  // %u for the 32-bit page count and %zu for the size_t object count.
  std::printf(
      "{\"version\": \"%s\", \"xref\": \"%s\", \"revisions\": %d, \"pages\": %u, \"objects\": %zu, "
      "\"encrypted\": %s, \"linearized\": %s, \"repaired\": %s}\n",
      options.m_version.c_str(), Sample::CrossReferenceKind(dom), options.m_revisionCount, pages, objects,
      dom.GetSecurity().GetKind() != PDF::CDocSecurity::KindNone ? "true" : "false",
      options.m_linearized ? "true" : "false", dom.IsRepaired() ? "true" : "false");
  return 0;
}

// Prints one object in its written syntax. An absent generation means that FindObject looks it up,
// which is different from an explicit 0: that one asks for generation 0 and nothing else.
int Show(const char* path, uint32_t number, std::optional<uint32_t> generation) {
  ISmartPtr<PDF::CDoc> doc = Sample::OpenProtectedFile(path);
  PDF::CDom& dom = doc->GetDom();
  PDF::IObject* object = FindObject(dom, number, generation);
  if (!object) return kEngineError;
  // The writer is given the document's cross-reference table and collects the text in memory.
  // Nothing reaches stdout until the object has been written completely, so an exception in Write
  // leaves no partial output.
  Sample::CSyntaxWriter writer(&dom.GetXRefTable());
  object->Write(&writer);
  const std::string text = writer.Text();
  // The length comes from the string and not from a terminator, so an object whose strings contain
  // zero bytes is printed in full.
  WriteOut(text.data(), text.size());
  // Ends the output with a newline of its own, one byte long; the terminating zero of the literal
  // is not written.
  WriteOut("\n", 1);
  return 0;
}

// Copies the data of one stream object to stdout, with nothing added around it, so the output can
// be redirected to a file. With raw set it takes the data through GetRawData, otherwise through
// GetDecodedData.
int Stream(const char* path, uint32_t number, bool raw) {
  ISmartPtr<PDF::CDoc> doc = Sample::OpenProtectedFile(path);
  // This command has no generation argument, so the lookup through ListedGeneration is used each
  // time.
  PDF::IObject* object = FindObject(doc->GetDom(), number, std::nullopt);
  if (!object) return kEngineError;
  // The type has to be checked before the cast below: static_cast does no check of its own, and
  // treating a dictionary or a number as a stream would be undefined behaviour.
  if (object->GetType() != PDF::ObjectStream) {
    std::fprintf(stderr, "orvane: object %u is not a stream\n", number);
    return kEngineError;
  }
  // Valid only because of the type test above.
  auto* stream = static_cast<PDF::IStreamObject*>(object);
  ISmartPtr<IStream> data;
  // Both calls fill the same smart pointer, so the copying code after them does not need to know
  // which form was asked for.
  if (raw) {
    stream->GetRawData(data);
  } else {
    stream->GetDecodedData(data, false);
  }
  // No data stream means nothing to print, and that counts as success: the object exists and is a
  // stream, so the exit status is 0 with an empty output.
  if (!data) return 0;
  // Puts the position at the start, so that the copy begins with the first byte wherever the call
  // above left it.
  data->Rewind();
  // A fixed buffer of 65,536 bytes keeps the memory used by the copy itself independent of the
  // length of the stream.
  std::vector<char> buffer(64 * 1024);
  // The loop ends at the first read that returns 0, and only the bytes actually read are written,
  // so short reads do no harm. With full reads, 150,000 bytes are copied as 65,536, 65,536 and
  // 18,928, and the fourth read ends the loop.
  while (uint32_t count = data->Read(buffer.data(), static_cast<uint32_t>(buffer.size())))
    WriteOut(buffer.data(), count);
  // Hands over what the C library still holds in its own buffer before the command returns its
  // status.
  std::fflush(stdout);
  return 0;
}

// Reads through the whole document and prints four counters as one JSON line. The status is 0 even
// when the failed counter is not, so a script that wants to know whether each stream could be read
// must look at the line and not at the exit status.
int Walk(const char* path) {
  ISmartPtr<PDF::CDoc> doc = Sample::OpenProtectedFile(path);
  // The counters are complete before anything is printed. An exception that escapes from the walk
  // ends the command without a line.
  const Sample::WalkCounts counts = Sample::WalkDocument(doc->GetDom());
  std::printf("{\"objects\": %u, \"streams\": %u, \"decoded\": %u, \"failed\": %u}\n", counts.objects,
              counts.streams, counts.decoded, counts.failed);
  return 0;
}

// The page's content as the engine reads it and would store it: one operator per line.
int Content(const char* path, uint32_t pageNumber) {
  // The document has to stay open to the end of the function, as the page list, the page and its
  // resources are all used without a reference of their own.
  ISmartPtr<PDF::CDoc> doc = Sample::OpenProtectedFile(path);
  // The list is in page order and is bound by reference, so it is not copied here.
  const auto& pages = doc->GetDom().GetDocProps()->GetPageTree()->GetPageDictionaries();
  // Page numbers count from 1. Zero has to be refused before the subtraction below, because the
  // number is unsigned and 0 - 1 would wrap to 4,294,967,295. In a file of three pages, 1 to 3
  // pass and 4 is reported.
  if (pageNumber == 0 || pageNumber > pages.size()) {
    std::fprintf(stderr, "orvane: the file has no page %u (it has %zu)\n", pageNumber, pages.size());
    return kEngineError;
  }
  // From the page number to the list index: page 1 is entry 0.
  PDF::IDictionary* page = pages[pageNumber - 1];
  // A PDF page may leave out its Resources and take them from a node above it in the page tree, so
  // looking only in the page's own dictionary would miss them. The type argument asks for a
  // dictionary, and the cast relies on that.
  auto* resources =
      static_cast<PDF::IDictionary*>(PDF::FindInheritedEntry(page, "Resources", PDF::ObjectDictionary));
  ISmartPtr<PDF::Content::CContentStream> content = MakeRef<PDF::Content::CContentStream>(4u);
  // Contents, unlike Resources, is not inherited, so it is read from the page itself. It is
  // usually an indirect reference, hence the resolving call. The resources go along because
  // operators in the content refer to fonts, images and the like by the names defined there.
  content->Parse(page->GetResolved("Contents"), resources);
  ISmartPtr<IStream> data;
  // The parsed content is written to a new stream and not straight to stdout, so the output starts
  // only after the content has been parsed and written without an exception.
  content->Write(data);
  // Writing leaves the position behind the last byte, so reading from there would give nothing.
  data->Rewind();
  std::vector<char> buffer(64 * 1024);
  // The same copy loop as in Stream: it writes exactly the count read and stops at the first read
  // of 0 bytes.
  while (uint32_t count = data->Read(buffer.data(), static_cast<uint32_t>(buffer.size())))
    WriteOut(buffer.data(), count);
  // Empties the C library's output buffer, as Stream does at its end.
  std::fflush(stdout);
  return 0;
}

// FILE alone: "--password PW" was taken out of the arguments before (TakePasswordOption).
bool ParsePasswordOption(int argc, char**) { return argc == 3; }

// Chooses the command by its name and returns the exit status of the process. The order has three
// stages: first the commands that must see their arguments untouched, then the removal of the
// password option, then the other commands. A new command with a --password of its own meaning
// belongs in the first stage, for after the second its option would be gone.
int Run(int argc, char** argv) {
  // Without a command word there is no argv[1] to compare; C++ puts a null pointer at argv[argc],
  // which strcmp must not be given.
  if (argc < 2) return Usage();
  // Taken before the password option is removed, so it keeps pointing at the word typed first
  // whatever happens to the argument array later. The password therefore has to follow the
  // command.
  const char* command = argv[1];
  // Accepted only on its own. With further words the test fails and the arguments go through the
  // ordinary dispatch.
  if (std::strcmp(command, "--version") == 0 && argc == 2) {
    std::printf("%s\n", kProductVersionA);
    return 0;
  }
  // Certificates, signatures and time stamps take their passwords themselves.
  if (std::strcmp(command, "cert") == 0) {
    const int status = Sample::RunCert(argc, argv);
    // The pattern used for nearly all commands: the handler only returns a status, and 2 is the
    // one value that brings up the help text. A status of 0 or 1 passes through unchanged, so a
    // failure in the engine is not buried under the list of commands.
    return status == kUsageError ? Usage() : status;
  }
  // Signing and listing signatures take their passwords themselves.
  if (std::strcmp(command, "sign") == 0 || std::strcmp(command, "sigs") == 0) {
    // Only two names can get here, and they differ first in their fourth letter: "sign" has 'n' at
    // index 3 and "sigs" has 's'. A third name added to the condition above would need a new look
    // at this test.
    const int status = command[3] == 'n' ? Sample::RunSign(argc, argv) : Sample::RunSigs(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  // In "xps sign" and "xps public-sign" the password belongs to the key file, so these subcommands
  // must run before the general removal; the remaining xps subcommands are handled further down.
  // The count is tested first because no general check for a third argument has been made yet, and
  // argv[2] may be the null terminator.
  if (std::strcmp(command, "xps") == 0 && argc >= 3 &&
      (std::strcmp(argv[2], "sign") == 0 || std::strcmp(argv[2], "sigs") == 0 ||
       std::strcmp(argv[2], "public-sign") == 0)) {
    const int status = Sample::RunXps(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  // Also placed before the removal, so its handler receives the arguments exactly as typed. It is
  // reached with only two arguments as well, so the handler has to check the count itself.
  if (std::strcmp(command, "stream-copy") == 0) {
    const int status = Sample::RunStreamCopy(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  // Office files take their password themselves: it is the file's only one.
  if (std::strcmp(command, "docx") == 0) {
    const int status = Sample::RunDocx(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  if (std::strcmp(command, "office") == 0) {
    const int status = Sample::RunOffice(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  // The password may follow any command that opens a file.
  if (!Sample::TakePasswordOption(argc, argv)) return Usage();
  // This has to follow the removal: "info --password PW" starts with four arguments, but only two
  // are left and there is no file. From here on argv[2] exists, and the code below reads it
  // without a further check.
  if (argc < 3) return Usage();
  if (std::strcmp(command, "save") == 0) return Sample::RunSave(argc, argv) == 0 ? 0 : Usage();
  if (std::strcmp(command, "set-info") == 0) return Sample::RunSetInfo(argc, argv) == 0 ? 0 : Usage();
  // Names are compared as whole words, so "font" does not catch "fonts", nor "image" the longer
  // "image-replace". The order of these blocks therefore does not matter among names that share a
  // beginning.
  if (std::strcmp(command, "font") == 0) {
    const int status = Sample::RunFont(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  if (std::strcmp(command, "names") == 0) {
    const int status = Sample::RunNames(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  if (std::strcmp(command, "outline") == 0) {
    const int status = Sample::RunOutline(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  if (std::strcmp(command, "actions") == 0) {
    const int status = Sample::RunActions(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  if (std::strcmp(command, "annotate") == 0) {
    const int status = Sample::RunAnnotate(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  if (std::strcmp(command, "import") == 0) {
    const int status = Sample::RunImport(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  if (std::strcmp(command, "flatten") == 0) {
    const int status = Sample::RunFlatten(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  if (std::strcmp(command, "annots") == 0) {
    const int status = Sample::RunAnnots(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  if (std::strcmp(command, "fields") == 0) {
    const int status = Sample::RunFields(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  if (std::strcmp(command, "xfa") == 0) {
    const int status = Sample::RunXFA(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  if (std::strcmp(command, "afrun") == 0) {
    const int status = Sample::RunAfRun(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  if (std::strcmp(command, "fill") == 0) {
    const int status = Sample::RunFill(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  if (std::strcmp(command, "formdata") == 0) {
    const int status = Sample::RunFormData(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  if (std::strcmp(command, "dests") == 0) {
    const int status = Sample::RunDests(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  if (std::strcmp(command, "layers") == 0 || std::strcmp(command, "struct") == 0) {
    // The second letter separates the two names let in by the condition: 'a' in "layers", 't' in
    // "struct".
    const int status = command[1] == 'a' ? Sample::RunLayers(argc, argv) : Sample::RunStruct(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  if (std::strcmp(command, "measure") == 0) {
    const int status = Sample::RunMeasure(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  if (std::strcmp(command, "zugferd") == 0) {
    const int status = Sample::RunZugferd(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  if (std::strcmp(command, "metadata") == 0 || std::strcmp(command, "attach") == 0 ||
      std::strcmp(command, "detach") == 0) {
    // Three names are told apart in two steps: 'm' is found only at the start of "metadata", and
    // then the second letter is 't' in "attach" but 'e' in "detach". The last branch takes
    // whatever is left, so the condition above has to admit these three names only.
    const int status = command[0] == 'm'   ? Sample::RunMetadata(argc, argv)
                       : command[1] == 't' ? Sample::RunAttach(argc, argv)
                                           : Sample::RunDetach(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  // Document parts, portfolios and navigators.
  if (std::strcmp(command, "parts") == 0 || std::strcmp(command, "part-pdf") == 0 ||
      std::strcmp(command, "portfolio") == 0 || std::strcmp(command, "navigator") == 0) {
    // The first letter singles out "navigator" and the second "portfolio". The other two, "parts"
    // and "part-pdf", agree in their first four letters, so they need a full comparison. As
    // before, the last branch relies on the condition above to have kept other names out.
    const int status = command[0] == 'n'                    ? Sample::RunNavigator(argc, argv)
                       : command[1] == 'o'                  ? Sample::RunPortfolio(argc, argv)
                       : std::strcmp(command, "parts") == 0 ? Sample::RunParts(argc, argv)
                                                            : Sample::RunPartPdf(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  if (std::strcmp(command, "zip") == 0) {
    const int status = Sample::RunZip(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  if (std::strcmp(command, "opc") == 0) {
    const int status = Sample::RunOpc(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  // Reached by the xps subcommands that were not sent off above. Their password option has been
  // removed by now, unlike that of the signing subcommands, though the handler is the same.
  if (std::strcmp(command, "xps") == 0) {
    const int status = Sample::RunXps(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  if (std::strcmp(command, "xmp") == 0) {
    // The switch counts only directly after the command word: "xmp --public FILE" takes the public
    // route, while "xmp FILE --public" goes to RunXmp with the switch still among its arguments.
    const bool viaPublic = argc > 2 && std::strcmp(argv[2], "--public") == 0;
    const int status = viaPublic ? Sample::RunXmpPublic(argc, argv) : Sample::RunXmp(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  if (std::strcmp(command, "invoice") == 0) {
    const int status = Sample::RunInvoice(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  if (std::strcmp(command, "pages") == 0 || std::strcmp(command, "combine") == 0) {
    // One letter is enough here, as only "pages" and "combine" pass the condition: 'p' against
    // 'c'.
    const int status = command[0] == 'p' ? Sample::RunPages(argc, argv) : Sample::RunCombine(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  if (std::strcmp(command, "to-pdf") == 0) {
    const int status = Sample::RunToPdf(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  if (std::strcmp(command, "media") == 0 || std::strcmp(command, "play") == 0) {
    // The choice is by first letter again: 'm' for "media", and otherwise the word can only be
    // "play".
    const int status = command[0] == 'm' ? Sample::RunMedia(argc, argv) : Sample::RunPlay(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  if (std::strcmp(command, "barcode") == 0) {
    const int status = Sample::RunBarcode(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  if (std::strcmp(command, "wav") == 0 || std::strcmp(command, "multimedia") == 0) {
    // "multimedia" and "media" both begin with 'm', but they sit in separate blocks, so the letter
    // is compared only with the 'w' of "wav".
    const int status = command[0] == 'w' ? Sample::RunWav(argc, argv) : Sample::RunMultimedia(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  if (std::strcmp(command, "ink") == 0) {
    const int status = Sample::RunInk(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  if (std::strcmp(command, "u3d") == 0) {
    const int status = Sample::RunU3D(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  if (std::strcmp(command, "labels") == 0) {
    const int status = Sample::RunLabels(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  if (std::strcmp(command, "fonts") == 0) {
    const int status = Sample::RunFonts(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  if (std::strcmp(command, "embed") == 0) {
    const int status = Sample::RunEmbed(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  if (std::strcmp(command, "optimize") == 0 || std::strcmp(command, "pdfa") == 0) {
    // "optimize" and "pdfa" differ in their first letter. "pdfa-fonts" does not come here, because
    // the condition compares the whole word.
    const int status = command[0] == 'o' ? Sample::RunOptimize(argc, argv) : Sample::RunPdfa(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  if (std::strcmp(command, "shrink") == 0) {
    const int status = Sample::RunShrink(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  if (std::strcmp(command, "pdfa-fonts") == 0) {
    const int status = Sample::RunPdfaFonts(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  if (std::strcmp(command, "write-text") == 0) {
    const int status = Sample::RunWriteText(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  if (std::strcmp(command, "image") == 0) {
    const int status = Sample::RunImage(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  if (std::strcmp(command, "pictures") == 0 || std::strcmp(command, "bbox") == 0) {
    // The word is either "pictures" or "bbox" here; the singular "picture" is a different command
    // with a block of its own below.
    const int status = command[0] == 'p' ? Sample::RunPictures(argc, argv) : Sample::RunBBox(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  if (std::strcmp(command, "image-replace") == 0) {
    const int status = Sample::RunImageReplace(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  // This handler is given the command word and decides for itself whether it is meant. A negative
  // status says no, and the search goes on with the next block; 0 or more is the final answer,
  // with 2 leading to the help text as elsewhere. It must not return a negative value for a
  // failure, or the command would be looked up further and could end as unknown.
  if (const int status = Sample::RunTextCommand(command, argc, argv); status >= 0)
    return status == kUsageError ? Usage() : status;
  if (std::strcmp(command, "picture") == 0) {
    const int status = Sample::RunPicture(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  if (std::strcmp(command, "css") == 0) {
    const int status = Sample::RunCss(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  if (std::strcmp(command, "style") == 0) {
    const int status = Sample::RunStyle(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  if (std::strcmp(command, "ebook") == 0) {
    const int status = Sample::RunEbook(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  if (std::strcmp(command, "paginate") == 0) {
    const int status = Sample::RunPaginate(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  if (std::strcmp(command, "web-import") == 0) {
    const int status = Sample::RunWebImport(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  if (std::strcmp(command, "richtext") == 0) {
    const int status = Sample::RunRichText(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  if (std::strcmp(command, "rich-xhtml") == 0) {
    const int status = Sample::RunRichXhtml(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  if (std::strcmp(command, "imageinfo") == 0) {
    const int status = Sample::RunImageInfo(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  // The usual status check wrapped in a lambda that is called on the spot, so its result is
  // returned from Run directly.
  if (std::strcmp(command, "transcode") == 0)
    return [&] {
      const int s = Sample::RunTranscode(argc, argv);
      // Leaves the lambda only; the outer return passes the value on.
      return s == kUsageError ? Usage() : s;
    }();
  if (std::strcmp(command, "text") == 0) {
    const int status = Sample::RunText(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  // The subcommand is part of the choice here, as "show" and "make" have handlers of their own.
  // Any other second word matches neither block, nor "layout" below, and ends at the final Usage.
  if (std::strcmp(command, "layout-doc") == 0 && argc > 2 && std::strcmp(argv[2], "show") == 0) {
    const int status = Sample::RunLayoutDocShow(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  if (std::strcmp(command, "layout-doc") == 0 && argc > 2 && std::strcmp(argv[2], "make") == 0) {
    const int status = Sample::RunLayoutDocMake(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  if (std::strcmp(command, "layout") == 0) {
    const int status = Sample::RunLayout(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  if (std::strcmp(command, "print") == 0) {
    const int status = Sample::RunPrint(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  if (std::strcmp(command, "scan") == 0) {
    const int status = Sample::RunScan(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  if (std::strcmp(command, "capture") == 0) {
    const int status = Sample::RunCapture(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  if (std::strcmp(command, "render") == 0) {
    const int status = Sample::RunRender(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  if (std::strcmp(command, "page-image") == 0) {
    const int status = Sample::RunPageImage(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  if (std::strcmp(command, "control") == 0) {
    const int status = Sample::RunControl(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  if (std::strcmp(command, "view") == 0) {
    const int status = Sample::RunView(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  if (std::strcmp(command, "rewrite") == 0) {
    const int status = Sample::RunRewrite(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  if (std::strcmp(command, "edit") == 0) {
    const int status = Sample::RunEdit(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  if (std::strcmp(command, "rich") == 0) {
    const int status = Sample::RunRich(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  if (std::strcmp(command, "shapes") == 0) {
    const int status = Sample::RunShapes(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  // A composite of PDF files, images and fragments of them.
  if (std::strcmp(command, "compose") == 0) {
    const int status = Sample::RunCompose(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  if (std::strcmp(command, "search") == 0) {
    const int status = Sample::RunSearch(argc, argv);
    return status == kUsageError ? Usage() : status;
  }
  // The commands left over are implemented in this source, and for each of them the third argument
  // is the file.
  const char* path = argv[2];
  // Exactly three arguments are allowed, so a stray word after the file gives the help text and is
  // not silently ignored.
  if (std::strcmp(command, "info") == 0) return ParsePasswordOption(argc, argv) ? Info(path) : Usage();
  if (std::strcmp(command, "walk") == 0) return ParsePasswordOption(argc, argv) ? Walk(path) : Usage();
  // Four arguments are a file and a number, five add the generation. Any other count makes the
  // condition false and falls through to the final Usage.
  if (std::strcmp(command, "show") == 0 && (argc == 4 || argc == 5)) {
    const std::optional<uint32_t> number = Sample::ParseNumber(argv[3]);
    // An empty value can mean two things here: no generation was typed, or the typed one is not a
    // number. The next line keeps them apart by the argument count.
    const std::optional<uint32_t> generation = argc == 5 ? Sample::ParseNumber(argv[4]) : std::nullopt;
    // "show FILE 12" goes on with an empty generation, which FindObject replaces by the listed
    // one. "show FILE 12 x" is refused; without the test on the count the x would be taken as a
    // generation left out and an object shown anyway.
    if (!number || (argc == 5 && !generation)) return Usage();
    return Show(path, *number, generation);
  }
  if (std::strcmp(command, "stream") == 0 && (argc == 4 || argc == 5)) {
    const std::optional<uint32_t> number = Sample::ParseNumber(argv[3]);
    // The optional fifth argument can be nothing but the switch, so any other word there is wrong
    // usage.
    if (!number || (argc == 5 && std::strcmp(argv[4], "--raw") != 0)) return Usage();
    // After the check above, five arguments can only mean that --raw was given, so the count
    // itself serves as the flag.
    return Stream(path, *number, argc == 5);
  }
  if (std::strcmp(command, "content") == 0 && argc == 4) {
    const std::optional<uint32_t> page = Sample::ParseNumber(argv[3]);
    // Page 0 is wrong in any document, so it is refused before the file is opened, with status 2.
    // A number past the last page can only be found out in Content and gives status 1: for a file
    // of three pages, page 0 ends with 2 and page 4 with 1.
    if (!page || *page == 0) return Usage();
    return Content(path, *page);
  }
  // Reached by an unknown command and also by a known one, such as show, stream or content, whose
  // argument count did not fit.
  return Usage();
}

}  // namespace

// Runs the command and turns exceptions into a message on stderr and status 1. The command
// functions above rely on this: they let errors from opening, reading and writing pass through and
// do no cleanup by hand, since their smart pointers release what they hold while the stack
// unwinds.
int main(int argc, char** argv) {
  try {
    // A normal return skips the handlers, so the statuses 0, 1 and 2 chosen in Run reach the shell
    // as they are.
    return Run(argc, argv);
  } catch (const TQ::IException& e) {
    // Engine errors carry a code, which is translated to text here. This handler stands first
    // because handlers are tried in order. The text is passed as an argument to "%s", so a percent
    // sign in it would do no harm.
    std::fprintf(stderr, "%s\n", TQ::EngineErrorText(e.GetCode()));
  } catch (const std::exception& e) {
    // Covers errors of the standard library, such as a failed allocation. The program name in
    // front sets these messages apart from the engine's.
    std::fprintf(stderr, "orvane: %s\n", e.what());
  }
  // Both handlers end here. Output that a command wrote before the exception is not taken back, so
  // a caller should trust stdout only when the status is 0.
  return kEngineError;
}
