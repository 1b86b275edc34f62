/*
 * Turns an EMF, DXF, SVG or MathML file into a new document with one page that shows the drawing,
 * and prints one JSON line about it. RunImport chooses the format and reads the file, then either
 * continues with EMF itself or passes control to the function for the other format. The steps are
 * alike on all four paths: import to a form object, read its BBox, make a page of that size, place
 * the form, save. A failed import prints JSON with an error code and returns 1; a file that cannot
 * be read or saved gives a message on stderr and status 2.
 */
#include "samples/import_command.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/doc_object.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/text_string.h"
#include "engine/vector/dxf/dxf_importer.h"
#include "engine/vector/emf/emf_import.h"
#include "engine/vector/svg/svg_importer.h"
#include "samples/folder_loader.h"

namespace TQ {
namespace Sample {

namespace {

// Also returned when the input cannot be opened or the output cannot be saved, so 2 does not
// always mean wrong arguments.
constexpr int kUsageError = 2;

std::u16string Utf16(const char* text) {
  const WString wide = PDF::Utf8ToWide(AString(text));
  return std::u16string(wide.begin(), wide.end());
}

// Six significant digits without trailing zeros: 595.27559 gives "595.276" and 612.0 gives "612".
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

// "entities": the records read, the entities drawn, and the records read of each kind.
std::string DxfEntities() {
  // The counts belong to the latest DXF import, so they must be read before another one runs. They
  // are used after a failed import too, to show how far it came.
  const PDF::DXFImportCounts& counts = PDF::LastDXFImportCounts();
  std::string kinds;
  for (int32_t kind = 0; kind < DXF::KindCount; ++kind) {
    if (counts.byKind[kind] == 0) continue;
    // The first name opens with a quote alone and later ones with a comma before it, so no comma
    // is left over at either end.
    kinds += (kinds.empty() ? "\"" : ",\"") + std::string(DXF::EntityKindName(kind)) +
             "\":" + std::to_string(counts.byKind[kind]);
  }
  return "\"entities\":{\"read\":" + std::to_string(counts.read) +
         ",\"drawn\":" + std::to_string(counts.drawn) + ",\"kinds\":{" + kinds + "}}";
}

// The drawing's form on a page of its box; the form's matrix gives the drawing its resolution.
int ImportDxf(PDF::CDoc* doc, IStream* stream, double dpi, const char* output) {
  IRefObject* imported = nullptr;
  // Holds the reference to the form until the document is saved; imported is only a plain pointer
  // to the same object.
  ISmartPtr<IRefObject> held;
  try {
    // The importer takes whole dots per inch: 96.5 is rounded to 97, and the 0 used when --dpi is
    // absent stays 0.
    held = doc->GetDom().GetDocProps()->ImportDXF(stream, static_cast<uint32_t>(std::lround(dpi)));
    imported = held.Get();
  } catch (const CException& e) {
    std::printf("{\"format\":\"dxf\",\"error\":%d,%s}\n", e.GetCode(), DxfEntities().c_str());
    return 1;
  }
  auto* object = dynamic_cast<PDF::IDocObject*>(imported);
  // Both a missing object and one without a dictionary end in the null test below.
  PDF::IDictionary* form = object ? object->GetDictionary() : nullptr;
  if (!form) {
    std::printf("{\"format\":\"dxf\",\"error\":%d}\n", ErrorInvalidFormat);
    return 1;
  }
  // Entries that the BBox lacks stay 0.
  double box[4] = {0, 0, 0, 0};
  if (PDF::IArray* array = form->GetArray("BBox"))
    for (uint32_t i = 0; i < 4 && i < array->GetCount(); ++i) box[i] = array->GetNumericAt(i)->GetReal();
  // Only the first matrix entry is read and is used for both axes; without a matrix the scale is
  // 1.
  double scale = 1;
  if (PDF::IArray* matrix = form->GetArray("Matrix"); matrix && matrix->GetCount() > 0)
    scale = matrix->GetNumericAt(0)->GetReal();
  // The rectangle takes a corner, a width and a height, while BBox holds two corners. A BBox of
  // 10, 20, 110, 70 at scale 0.5 gives corner 5, 10 and size 50 by 25.
  const tq_rect rect(box[0] * scale, box[1] * scale, (box[2] - box[0]) * scale, (box[3] - box[1]) * scale);
  try {
    ISmartPtr<PDF::IPageEx> page = doc->GetDom().GetDocProps()->GetPageTree()->AddNewPage();
    // The page box starts at the drawing's own corner instead of 0, 0, so the form can be placed
    // without an offset.
    page->SetMediaBox(rect);
    page->PlaceXObjectCore(imported, tq_matrix(), false, 0);
    doc->SaveFile(Utf16(output).c_str());
  } catch (const CException& e) {
    std::fprintf(stderr, "orvane: cannot write %s (%d)\n", output, e.GetCode());
    return kUsageError;
  }
  std::string bbox;
  // The box is printed as the form has it, before scaling; a reader of the line has to apply the
  // printed matrix to get the page size.
  for (double v : box) bbox += (bbox.empty() ? "" : ",") + Number(v);
  std::printf("{\"format\":\"dxf\",\"object\":%u,\"bbox\":[%s],\"matrix\":[%s,0,0,%s,0,0],\"status\":0,%s}\n",
              form->GetObjNum(), bbox.c_str(), Number(scale).c_str(), Number(scale).c_str(),
              DxfEntities().c_str());
  return 0;
}

// `extension` in lower case.
bool HasExtension(const char* path, const char* extension) {
  const size_t n = std::strlen(path), m = std::strlen(extension);
  // Without this, n - m would wrap for a path shorter than the extension.
  if (n < m) return false;
  for (size_t i = 0; i < m; ++i)
    if (std::tolower(static_cast<unsigned char>(path[n - m + i])) != extension[i]) return false;
  return true;
}

// The file's bytes in a memory stream, read in one piece where its size is known.
ISmartPtr<CMemoryStream> ReadWholeFile(std::ifstream& file) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  // The position at the end of the file gives its size; for input that cannot seek, tellg returns
  // -1 and the slower way below is taken.
  file.seekg(0, std::ios::end);
  const std::streamoff size = file.tellg();
  file.seekg(0, std::ios::beg);
  uint64_t available = 0;
  if (size > 0 && file) {
    stream->SetSize(static_cast<uint64_t>(size));
    // The direct read needs one piece of memory for the whole file; a smaller one also leads to
    // the slower way.
    if (uint8_t* bytes = stream->GetBuffer(available, 0); bytes && available >= static_cast<uint64_t>(size)) {
      file.read(reinterpret_cast<char*>(bytes), size);
      // Cuts the stream to the bytes that really arrived, in case the file turned out shorter than
      // its size said.
      stream->SetSize(static_cast<uint64_t>(file.gcount()));
      stream->Rewind();
      return stream;
    }
  }
  // A failed seek leaves error bits set, and reading would yield nothing until they are cleared.
  file.clear();
  file.seekg(0, std::ios::beg);
  // Drops the length that the first attempt may have set, so that no unfilled bytes stay in the
  // stream.
  stream->SetSize(0);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (!bytes.empty()) stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream->Rewind();
  return stream;
}

// A MathML formula as a form on a page of its own size; the line tells the formula's width,
// ascent and descent in points.
int RunMathMLImport(const char* input, const char* output) {
  std::ifstream file(input, std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "orvane: cannot read %s\n", input);
    return kUsageError;
  }
  ISmartPtr<CMemoryStream> stream = ReadWholeFile(file);
  ISmartPtr<PDF::CDoc> doc = PDF::CDoc::CreateNew();
  ISmartPtr<IRefObject> imported;
  try {
    imported = doc->GetDom().GetDocProps()->ImportMathML(stream.Get(), 0);
  } catch (const CException& e) {
    std::printf("{\"format\":\"mathml\",\"error\":%d}\n", e.GetCode());
    return 1;
  }
  auto* object = dynamic_cast<PDF::IDocObject*>(imported.Get());
  PDF::IDictionary* form = object ? object->GetDictionary() : nullptr;
  if (!form) {
    std::printf("{\"format\":\"mathml\",\"error\":%d}\n", ErrorInvalidFormat);
    return 1;
  }
  double box[4] = {0, 0, 0, 0};
  if (PDF::IArray* array = form->GetArray("BBox"))
    for (uint32_t i = 0; i < 4 && i < array->GetCount(); ++i) box[i] = array->GetNumericAt(i)->GetReal();
  try {
    ISmartPtr<PDF::IPageEx> page = doc->GetDom().GetDocProps()->GetPageTree()->AddNewPage();
    // Same change from two corners to corner and size as for DXF, but with no matrix applied.
    page->SetMediaBox(tq_rect(box[0], box[1], box[2] - box[0], box[3] - box[1]));
    page->PlaceXObjectCore(imported.Get(), tq_matrix(), false, 0);
    doc->SaveFile(Utf16(output).c_str());
  } catch (const CException& e) {
    std::fprintf(stderr, "orvane: cannot write %s (%d)\n", output, e.GetCode());
    return kUsageError;
  }
  // With the baseline at y = 0, the box gives the measures directly: a BBox of 0, -3, 40, 9 means
  // width 40, ascent 9 and descent 3. The sign of the lower edge is turned so that a descent below
  // the baseline comes out positive.
  std::string bbox;
  for (double v : box) bbox += (bbox.empty() ? "" : ",") + Number(v);
  // The form's origin is the baseline at the formula's left edge.
  std::printf(
      "{\"format\":\"mathml\",\"object\":%u,\"bbox\":[%s],\"matrix\":[1,0,0,1,0,0],"
      "\"boxes\":{\"width\":%s,\"ascent\":%s,\"descent\":%s},\"status\":0}\n",
      form->GetObjNum(), bbox.c_str(), Number(box[2] - box[0]).c_str(), Number(box[3]).c_str(),
      Number(-box[1]).c_str());
  return 0;
}

// "drawn" and "skipped": the shapes painted, and what was left out by reason.
std::string SvgCounts() {
  // As with DXF, these describe the latest SVG import and are read after success and failure
  // alike.
  const PDF::SVGImportCounts& counts = PDF::LastSVGImportCounts();
  std::string skipped;
  for (const auto& [reason, count] : counts.skipped)
    skipped += (skipped.empty() ? "\"" : ",\"") + reason + "\":" + std::to_string(count);
  return "\"drawn\":" + std::to_string(counts.drawn) + ",\"skipped\":{" + skipped + "}";
}

// The drawing's form on a page of its box. References resolve under the file's folder only.
int ImportSvg(PDF::CDoc* doc, IStream* stream, const char* input, double dpi, double width, double height,
              const char* output) {
  std::error_code error;
  // The path is made absolute first because a bare "logo.svg" has no parent folder. "art/logo.svg"
  // started in /work gives /work/art. The error_code overload reports failure without throwing.
  std::filesystem::path folder = std::filesystem::absolute(input, error).parent_path();
  // A local object that is passed by pointer, so it has to live until ImportSVG returns.
  CFolderLoader loader(folder.string());
  IRefObject* imported = nullptr;
  try {
    imported = doc->GetDom().GetDocProps()->ImportSVG(stream, static_cast<uint32_t>(std::lround(dpi)), 0,
                                                      width, height, &loader);
  } catch (const CException& e) {
    std::printf("{\"format\":\"svg\",\"error\":%d,%s}\n", e.GetCode(), SvgCounts().c_str());
    return 1;
  }
  auto* object = dynamic_cast<PDF::IDocObject*>(imported);
  PDF::IDictionary* form = object ? object->GetDictionary() : nullptr;
  if (!form) {
    std::printf("{\"format\":\"svg\",\"error\":%d}\n", ErrorInvalidFormat);
    return 1;
  }
  double box[4] = {0, 0, 0, 0};
  if (PDF::IArray* array = form->GetArray("BBox"))
    for (uint32_t i = 0; i < 4 && i < array->GetCount(); ++i) box[i] = array->GetNumericAt(i)->GetReal();
  // A drawing of no size still gets a page.
  const tq_rect rect(box[0], box[1], std::max(box[2] - box[0], 1.0), std::max(box[3] - box[1], 1.0));
  // The try covers page, placing and saving together; the message therefore says "cannot write"
  // for a failure in any of them.
  try {
    ISmartPtr<PDF::IPageEx> page = doc->GetDom().GetDocProps()->GetPageTree()->AddNewPage();
    page->SetMediaBox(rect);
    page->PlaceXObjectCore(imported, tq_matrix(), false, 0);
    doc->SaveFile(Utf16(output).c_str());
  } catch (const CException& e) {
    std::fprintf(stderr, "orvane: cannot write %s (%d)\n", output, e.GetCode());
    return kUsageError;
  }
  std::string bbox;
  for (double v : box) bbox += (bbox.empty() ? "" : ",") + Number(v);
  std::printf("{\"format\":\"svg\",\"object\":%u,\"bbox\":[%s],\"matrix\":[1,0,0,1,0,0],\"status\":0,%s}\n",
              form->GetObjNum(), bbox.c_str(), SvgCounts().c_str());
  return 0;
}

}  // namespace

int RunImport(int argc, char** argv) {
  if (argc < 3) return kUsageError;
  const char* input = argv[2];
  const char* output = nullptr;
  double dpi = 0;
  uint32_t flags = 0x100000;
  // The extension gives the first guess. When none of the three flags is set, the file is taken as
  // EMF, whatever its extension.
  bool dxf = HasExtension(input, ".dxf");
  bool mathml = HasExtension(input, ".mml") || HasExtension(input, ".mathml");
  bool svg = HasExtension(input, ".svg");
  double width = 0, height = 0;
  for (int i = 3; i < argc; ++i) {
    // An option that comes last without its value fails the i + 1 test, falls through to the final
    // else and is a usage error.
    if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
      output = argv[++i];
    } else if (std::strcmp(argv[i], "--format") == 0 && i + 1 < argc) {
      ++i;
      // All three flags are set anew, so --format overrides the extension completely; "emf" leaves
      // them all false.
      dxf = std::strcmp(argv[i], "dxf") == 0;
      mathml = std::strcmp(argv[i], "mathml") == 0;
      svg = std::strcmp(argv[i], "svg") == 0;
      if (!dxf && !mathml && !svg && std::strcmp(argv[i], "emf") != 0) return kUsageError;
    } else if ((std::strcmp(argv[i], "--width") == 0 || std::strcmp(argv[i], "--height") == 0) &&
               i + 1 < argc) {
      // The third character tells the two options apart: 'w' for --width, 'h' for --height.
      double& size = argv[i][2] == 'w' ? width : height;
      char* end = nullptr;
      size = std::strtod(argv[++i], &end);
      // Text after the number, as in "12mm", is refused. The range is written as a negated
      // condition so that NaN, which fails every comparison, is refused too.
      if (!end || *end || !(size >= 0 && size < 1e6)) return kUsageError;
    } else if (std::strcmp(argv[i], "--dpi") == 0 && i + 1 < argc) {
      char* end = nullptr;
      dpi = std::strtod(argv[++i], &end);
      if (!end || *end || !(dpi >= 0 && dpi < 1e6)) return kUsageError;
    } else if (std::strcmp(argv[i], "--flags") == 0 && i + 1 < argc) {
      char* end = nullptr;
      // Read as hexadecimal, with or without "0x". The value replaces all the flags, so order
      // matters: "--flags 100001 --no-emfplus" leaves 1, while the reverse order leaves 100001.
      flags = static_cast<uint32_t>(std::strtoul(argv[++i], &end, 16));
      if (!end || *end) return kUsageError;
    } else if (std::strcmp(argv[i], "--no-emfplus") == 0) {
      flags &= ~0x100000u;
    } else {
      return kUsageError;
    }
  }
  if (!output) return kUsageError;
  // Comes before the file is opened, since RunMathMLImport opens it and creates the document
  // itself. Of the options, only the output name reaches it.
  if (mathml) return RunMathMLImport(input, output);
  std::ifstream file(input, std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "orvane: cannot read %s\n", input);
    return kUsageError;
  }
  ISmartPtr<CMemoryStream> stream = ReadWholeFile(file);

  ISmartPtr<PDF::CDoc> doc = PDF::CDoc::CreateNew();
  // The helpers get plain pointers; doc and stream stay owned here until they return.
  if (dxf) return ImportDxf(doc.Get(), stream.Get(), dpi, output);
  if (svg) return ImportSvg(doc.Get(), stream.Get(), input, dpi, width, height, output);
  IRefObject* imported = nullptr;
  try {
    // EMF receives the resolution unrounded, and it is the only format that uses the flags.
    imported = doc->ImportEMF(stream.Get(), dpi, flags);
  } catch (const CException& e) {
    // The number of attempts is reported on failure as well as in the success line at the end.
    std::printf("{\"format\":\"emf\",\"attempts\":%u,\"error\":%d}\n", PDF::LastEMFImportAttempts(),
                e.GetCode());
    return 1;
  }
  auto* object = dynamic_cast<PDF::IDocObject*>(imported);
  PDF::IDictionary* form = object ? object->GetDictionary() : nullptr;
  if (!form) {
    std::printf("{\"format\":\"emf\",\"error\":%d}\n", ErrorInvalidFormat);
    return 1;
  }
  double box[4] = {0, 0, 0, 0};
  if (PDF::IArray* array = form->GetArray("BBox"))
    for (uint32_t i = 0; i < 4 && i < array->GetCount(); ++i) box[i] = array->GetNumericAt(i)->GetReal();
  // The box is used as it is, with neither the DXF scale nor the minimum size of 1 that SVG
  // applies.
  const tq_rect rect(box[0], box[1], box[2] - box[0], box[3] - box[1]);
  try {
    ISmartPtr<PDF::IPageEx> page = doc->GetDom().GetDocProps()->GetPageTree()->AddNewPage();
    page->SetMediaBox(rect);
    page->PlaceXObjectCore(imported, tq_matrix(), false, 0);
    doc->SaveFile(Utf16(output).c_str());
  } catch (const CException& e) {
    std::fprintf(stderr, "orvane: cannot write %s (%d)\n", output, e.GetCode());
    return kUsageError;
  }
  std::string bbox;
  for (double v : box) bbox += (bbox.empty() ? "" : ",") + Number(v);
  std::printf(
      "{\"format\":\"emf\",\"object\":%u,\"bbox\":[%s],\"matrix\":[1,0,0,1,0,0],\"attempts\":%u,"
      "\"status\":0}\n",
      form->GetObjNum(), bbox.c_str(), PDF::LastEMFImportAttempts());
  return 0;
}

}  // namespace Sample
}  // namespace TQ
