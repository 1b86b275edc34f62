/*
 * Checks e-invoice PDFs or makes them, from an existing PDF or from pages described in JSON.
 * RunInvoice picks RunCheck or RunMake by argv[2], and RunMake hands over to RunCompose when
 * --compose stands where the PDF would. Files pass whole through memory streams. Both ways of
 * making parse the options first, then read the inputs, build the document, save it to memory and
 * write the output last, so an earlier failure leaves an existing output file untouched. Errors
 * thrown by the engine or the file helpers are not caught here and reach the caller of RunInvoice.
 */
#include "samples/invoice_command.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/records/color_record.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/metadata/einvoice/einvoice_document.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/text_string.h"
#include "samples/json_reader.h"

namespace TQ {
namespace Sample {
namespace {

using Sample::CJsonReader;
using Sample::JsonValue;

constexpr int kUsageError = 2;

ISmartPtr<CMemoryStream> ReadWhole(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) ThrowEngineError(ErrorPathNotFound);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  if (!bytes.empty()) stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  // Writing leaves the position at the end, so without this a consumer reading from the current
  // position would find nothing.
  stream->Rewind();
  return stream;
}

// Opening truncates the target at once, so call this only when the result is complete. A stream
// without a buffer leaves an empty file.
void WriteWhole(CMemoryStream* stream, const char* path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) ThrowEngineError(ErrorPathNotFound);
  uint64_t count = 0;
  const uint8_t* bytes = stream->GetBuffer(count, 0);
  if (bytes) out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(count));
  if (!out) ThrowEngineError(ErrorAccessDenied);
}

// Arguments and file names are UTF-8.
std::u16string Wide(const char* text) {
  const WString wide = PDF::Utf8ToWide(AString(text));
  return std::u16string(wide.data(), wide.size());
}

// Whether the file has a structure tree, which the accessible level (3a) needs.
bool IsTagged(CMemoryStream* pdf) {
  ISmartPtr<PDF::CDoc> doc = PDF::CDoc::CreateNew();
  doc->Open(pdf);
  // The caller passes the same stream on to CreateFromPDF, so the position that Open moved is put
  // back to the start.
  pdf->Rewind();
  PDF::IDictionary* catalog = doc->GetDom().GetDocProps()->GetCatalog();
  return catalog && catalog->GetDictionary("StructTreeRoot");
}

int RunCheck(int argc, char** argv) {
  if (argc < 4) return kUsageError;
  uint32_t options = 0;
  const char* extract = nullptr;
  // Options add up and may come in any order after the file. An --extract without a following name
  // falls through to the usage error.
  for (int i = 4; i < argc; ++i) {
    if (std::strcmp(argv[i], "--xml") == 0) {
      options |= EInvoice::OptionCheckXml;
    } else if (std::strcmp(argv[i], "--pdfa") == 0) {
      options |= EInvoice::OptionCheckPdfA;
    } else if (std::strcmp(argv[i], "--pdfa-b") == 0) {
      // The conformance test of --pdfa at level 3b, as files made with --pdfa-b claim.
      options |= EInvoice::OptionCheckPdfA | EInvoice::OptionPdfAB;
    } else if (std::strcmp(argv[i], "--extract") == 0 && i + 1 < argc) {
      extract = argv[++i];
    } else {
      return kUsageError;
    }
  }
  ISmartPtr<CMemoryStream> file = ReadWhole(argv[3]);
  ISmartPtr<EInvoice::IInvoiceDocument> document = EInvoice::CreateInvoiceDocument();
  const int32_t result = document->Open(file.Get(), options);
  // Printed before the result is tested, so an invalid file is reported too and only then gives
  // exit status 1.
  std::printf("{\"result\":%d,\"version\":%d,\"profile\":%d}\n", result, document->GetVersion(),
              document->GetProfile());
  if (result != EInvoice::CheckValid) return 1;
  if (extract) {
    ISmartPtr<CMemoryStream> xml = CMemoryStream::Create();
    document->SaveInvoiceXML(xml.Get());
    WriteWhole(xml.Get(), extract);
  }
  return 0;
}

// Takes up to three components from the "color" array. A missing colour, or one that is no array,
// gives zeros, and a short array leaves the remaining components at 0.
ColorRecord ColorOf(const JsonValue& entry) {
  ColorRecord color{};
  color.tag = ColorTagRGB8;
  const Sample::JsonValue* value = entry.Find("color");
  for (size_t i = 0; value && value->kind == JsonValue::Array && i < 3 && i < value->items.size(); ++i) {
    const double component = value->items[i].number;
    // The range is limited before the cast because converting an out-of-range double to uint8_t is
    // undefined. So 300 becomes 255, -5 becomes 0 and 127.9 is cut to 127.
    color.data[i] = static_cast<uint8_t>(component > 0 && component < 255 ? component
                                         : component >= 255               ? 255
                                                                          : 0);
  }
  return color;
}

// The entries of one page, drawn in the order the page lists them.
void DrawEntries(EInvoice::IPage& page, const JsonValue& description, const std::string& folder) {
  // Walks the members directly instead of using Find, which keeps their written order and draws a
  // repeated key each time. With "image" before "text", the text lands on top of the image. The
  // "size" array also gets past the kind test but matches no branch.
  for (size_t member = 0; member < description.keys.size(); ++member) {
    const std::string& key = description.keys[member];
    const JsonValue& list = description.items[member];
    if (list.kind != JsonValue::Array) continue;
    for (const JsonValue& entry : list.items) {
      if (key == "text") {
        // Missing members and members of the wrong kind take the fallback. Italic needs a JSON
        // true: a number such as 1 leaves the boolean false.
        ISmartPtr<EInvoice::ITextStyle> style = page.CreateTextStyle(
            ColorOf(entry), Wide(entry.TextOr("font", "DejaVu Sans")).c_str(),
            static_cast<int32_t>(entry.NumberOr("weight", 400)), entry.NumberOr("size", 10),
            entry.Find("italic") && entry.Find("italic")->boolean ? 1 : 0);
        page.DrawText(Wide(entry.TextOr("text", "")).c_str(), style.Get(),
                      static_cast<uint32_t>(entry.NumberOr("align", 0)), entry.NumberOr("x", 0),
                      entry.NumberOr("y", 0));
      } else if (key == "line") {
        ISmartPtr<EInvoice::ILineStyle> style =
            page.CreateLineStyle(ColorOf(entry), entry.NumberOr("width", 1));
        page.DrawLine(style.Get(), entry.NumberOr("x1", 0), entry.NumberOr("y1", 0), entry.NumberOr("x2", 0),
                      entry.NumberOr("y2", 0));
      } else if (key == "image") {
        // Image files are named relative to the description.
        std::string path = entry.TextOr("file", "");
        // An empty name is left empty, as joining it would name the folder itself.
        if (!path.empty() && path[0] != '/') path = folder + path;
        ISmartPtr<CMemoryStream> data = ReadWhole(path.c_str());
        ISmartPtr<EInvoice::IRasterImage> image = page.CreateRasterImage(data.Get());
        // One of the two members is enough to choose the sized call; the other is then passed as
        // 0.
        if (entry.Find("width") || entry.Find("height")) {
          page.DrawImage(image.Get(), entry.NumberOr("x", 0), entry.NumberOr("y", 0),
                         entry.NumberOr("width", 0), entry.NumberOr("height", 0));
        } else {
          page.DrawImageAt(image.Get(), entry.NumberOr("x", 0), entry.NumberOr("y", 0));
        }
      }
    }
  }
}

// invoice make XML --compose PAGES.json -o OUT: the pages of the description drawn on a new
// invoice. PAGES.json is an array of pages, each {"size": [w, h], "text": [...], "line": [...],
// "image": [...]}. Drawn pages carry no structure tree, so the file is PDF/A-3b.
int RunCompose(int argc, char** argv) {
  // The level is fixed at 3b from the start, so --pdfa-b is accepted below but changes nothing.
  uint32_t flags = EInvoice::OptionPdfAB;
  const char* out = nullptr;
  const char* pages = nullptr;
  for (int i = 4; i < argc; ++i) {
    if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
      out = argv[++i];
    } else if (std::strcmp(argv[i], "--compose") == 0 && i + 1 < argc) {
      pages = argv[++i];
    } else if (std::strcmp(argv[i], "--zugferd2") == 0) {
      flags |= EInvoice::OptionZUGFeRD2;
    } else if (std::strcmp(argv[i], "--facturx") == 0) {
      flags |= EInvoice::OptionFacturX;
    } else if (std::strcmp(argv[i], "--pdfa-b") == 0) {
      flags |= EInvoice::OptionPdfAB;
    } else {
      return kUsageError;
    }
  }
  if (!out || !pages) return kUsageError;
  ISmartPtr<CMemoryStream> description = ReadWhole(pages);
  uint64_t size = 0;
  const uint8_t* bytes = description->GetBuffer(size, 0);
  JsonValue root;
  // A description that cannot be parsed, or whose root is no array, returns the usage status
  // instead of throwing.
  if (!bytes || !CJsonReader::Parse(std::string(reinterpret_cast<const char*>(bytes), size), root) ||
      root.kind != JsonValue::Array) {
    std::fprintf(stderr, "orvane: %s is no JSON array of pages\n", pages);
    return kUsageError;
  }
  // The folder keeps its slash so that names can be appended directly: "in/pages.json" gives
  // "in/". A bare "pages.json" gives an empty folder, and images are then looked up from the
  // working directory.
  const char* slash = std::strrchr(pages, '/');
  const std::string folder =
      slash ? std::string(pages, static_cast<size_t>(slash - pages + 1)) : std::string();
  ISmartPtr<CMemoryStream> xml = ReadWhole(argv[3]);
  ISmartPtr<EInvoice::IInvoiceDocument> document = EInvoice::CreateInvoiceDocument();
  document->Create(xml.Get(), flags);
  for (const JsonValue& page : root.items) {
    const JsonValue* box = page.Find("size");
    // Only an array of exactly two items sets the page size; anything else falls back to 595 by
    // 842.
    const bool sized = box && box->kind == JsonValue::Array && box->items.size() == 2;
    ISmartPtr<EInvoice::IPage> drawn =
        document->AddPage(sized ? box->items[0].number : 595, sized ? box->items[1].number : 842);
    DrawEntries(*drawn, page, folder);
  }
  ISmartPtr<CMemoryStream> result = CMemoryStream::Create();
  document->Save(result.Get());
  WriteWhole(result.Get(), out);
  std::printf("{\"pages\":%u,\"level\":\"3b\"}\n", static_cast<unsigned>(root.items.size()));
  return 0;
}

int RunMake(int argc, char** argv) {
  // Tested before the loop because composing has no PDF argument: argv[4] would otherwise be taken
  // as the PDF path. --compose is recognised in this position only.
  if (argc >= 5 && std::strcmp(argv[4], "--compose") == 0) return RunCompose(argc, argv);
  if (argc < 5) return kUsageError;
  uint32_t flags = 0;
  // Zero means no level chosen yet. The level options match only while it is zero, so a second
  // one, even a repeat, ends in the usage error.
  char level = 0;
  const char* out = nullptr;
  std::vector<std::pair<const char*, const char*>> attachments;
  for (int i = 5; i < argc; ++i) {
    if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
      out = argv[++i];
    } else if (std::strcmp(argv[i], "--zugferd2") == 0) {
      flags |= EInvoice::OptionZUGFeRD2;
    } else if (std::strcmp(argv[i], "--facturx") == 0) {
      flags |= EInvoice::OptionFacturX;
    } else if (std::strcmp(argv[i], "--pdfa-b") == 0 && level == 0) {
      level = 'b';
    } else if (std::strcmp(argv[i], "--pdfa-a") == 0 && level == 0) {
      level = 'a';
    } else if (std::strcmp(argv[i], "--attach") == 0 && i + 2 < argc) {
      // The pairs hold pointers into argv, which outlives them. Both words are consumed here,
      // besides the loop's own step.
      attachments.emplace_back(argv[i + 1], argv[i + 2]);
      i += 2;
    } else {
      return kUsageError;
    }
  }
  if (!out) return kUsageError;
  ISmartPtr<CMemoryStream> xml = ReadWhole(argv[3]);
  ISmartPtr<CMemoryStream> pdf = ReadWhole(argv[4]);
  // Without a choice, a tagged file becomes PDF/A-3a and any other PDF/A-3b.
  const bool tagged = IsTagged(pdf.Get());
  // Must come before the default is filled in below: only an explicit request for 3a is refused,
  // while an untagged file without a choice becomes 3b.
  if (level == 'a' && !tagged) {
    std::fprintf(
        stderr,
        "orvane: PDF/A-3a needs a tagged file and %s has no structure tree; --pdfa-b makes PDF/A-3b\n",
        argv[4]);
    return 1;
  }
  if (level == 0) level = tagged ? 'a' : 'b';
  // Level 3a has no flag of its own here; it is requested by leaving OptionPdfAB out.
  if (level == 'b') flags |= EInvoice::OptionPdfAB;
  ISmartPtr<EInvoice::IInvoiceDocument> document = EInvoice::CreateInvoiceDocument();
  document->CreateFromPDF(xml.Get(), pdf.Get(), flags);
  for (const auto& [path, mime] : attachments) {
    // The attachment is named by the part after the last slash, so "docs/terms.txt" is stored as
    // "terms.txt". A path without a slash is used whole.
    const char* slash = std::strrchr(path, '/');
    ISmartPtr<CMemoryStream> data = ReadWhole(path);
    document->AddAttachment(data.Get(), Wide(slash ? slash + 1 : path).c_str(), Wide(mime).c_str());
  }
  ISmartPtr<CMemoryStream> result = CMemoryStream::Create();
  document->Save(result.Get());
  WriteWhole(result.Get(), out);
  std::printf("{\"level\":\"3%c\"}\n", level);
  return 0;
}

}  // namespace

int RunInvoice(int argc, char** argv) {
  // Guards the read of argv[2]; the subcommands check the further arguments they need themselves.
  if (argc < 3) return kUsageError;
  if (std::strcmp(argv[2], "check") == 0) return RunCheck(argc, argv);
  if (std::strcmp(argv[2], "make") == 0) return RunMake(argc, argv);
  return kUsageError;
}

}  // namespace Sample
}  // namespace TQ
