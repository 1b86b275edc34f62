/*
 * Joins PDF files, images and page ranges of them into one composite document, writes a JSON
 * description of its parts and prints one JSON line for each page. OpenDocumentFile turns a file
 * into a document by its content, and OpenPart appends it, whole or as a fragment, to the
 * composite. Parts are appended in the order of the vector, so the composite's part index is also
 * the index into that vector. RunCompose uses this to trace each page back to its file, while
 * OpenComposeSpec rebuilds a composite from a saved description.
 */
#include "samples/compose_command.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/documents/composite_document.h"
#include "engine/documents/fragment_document.h"
#include "engine/documents/image_document.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/annotations/annot_kinds.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/page_annots.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/text_string.h"
#include "engine/viewer/hot_spot.h"
#include "engine/winrt/documents/document_kinds_impl.h"
#include "engine/winrt/graphics/bitmap_data_impl.h"
#include "samples/arguments.h"
#include "samples/json_text.h"
#include "samples/png_writer.h"
#include "samples/security_options.h"

namespace TQ {
namespace Sample {

namespace {

constexpr int kUsageError = 2;

IAppFactory* Factory() { return CApp::Instance()->GetFactory(); }

struct PartSpec {
  std::string file;
  std::string ranges;
  // Kept apart from `ranges` because "FILE:" gives an empty range text and still asks for a
  // fragment.
  bool fragment = false;
};

// One part as the host opened it: the file's document and, with ranges, the fragment of it.
struct OpenedPart {
  PartSpec spec;
  ISmartPtr<IBaseDocument> file;
  // The same object as `file`, seen as a PDF document; null for an image.
  ISmartPtr<PDF::CDoc> pdf;
  // Null when the whole file is shown; SourcePage relies on that.
  ISmartPtr<IFragmentDocument> fragment;
};

// "FILE:RANGES" when what follows the last colon is a page-range text, else all of it is FILE.
PartSpec SplitArgument(const std::string& argument) {
  PartSpec spec{argument, "", false};
  const size_t colon = argument.rfind(':');
  if (colon == std::string::npos) return spec;
  const std::string tail = argument.substr(colon + 1);
  // One character outside this set makes the tail part of the file name. "a.pdf:1-3;5" is split
  // into "a.pdf" and "1-3;5", while "C:\x.pdf" stays whole.
  if (tail.find_first_not_of("0123456789,;- \t") != std::string::npos) return spec;
  spec.file = argument.substr(0, colon);
  spec.ranges = tail;
  spec.fragment = true;
  return spec;
}

bool ReadBytes(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // Larger contents are refused because the callers that hand them to a stream count in 32 bits.
  return bytes.size() <= UINT32_MAX;
}

}  // namespace

ISmartPtr<IBaseDocument> OpenDocumentFile(const std::string& path) {
  // The header decides: a PDF file is opened from the file, not read whole first.
  std::string head(1024, '\0');
  {
    std::ifstream in(path, std::ios::binary);
    // A read of 1024 bytes fails on a shorter file, and then the count actually read is used. A
    // file that cannot be opened leaves an empty head, falls past the PDF test and is reported by
    // the read below.
    head.resize(in.read(head.data(), static_cast<std::streamsize>(head.size())) ? head.size() : in.gcount());
  }
  if (head.find("%PDF-") != std::string::npos)
    return ISmartPtr<IBaseDocument>(OpenProtectedFile(path.c_str()).Get());
  std::string bytes;
  if (!ReadBytes(path, bytes)) {
    std::fprintf(stderr, "orvane: cannot read %s\n", path.c_str());
    return nullptr;
  }
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  if (!bytes.empty()) stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  // Writing left the position at the end, and the image has to be read from the start.
  stream->Rewind();
  ISmartPtr<Graphics::IBitmapDataEx> image = Factory()->LoadImage(stream.Get());
  if (!image) {
    std::fprintf(stderr, "orvane: %s is neither a PDF file nor an image that can be read\n", path.c_str());
    return nullptr;
  }
  // The densities of the frames as decoded: later frames hang on as attachments until the image
  // document links them, and SetImage gives every frame the one density it is given.
  const auto usable = [](double dpi) { return dpi >= 16 && dpi <= 65536 ? dpi : 96.0; };
  std::vector<double> densities;
  // Follows the frames through GetNextFrame and, where that gives nothing, through the attachment.
  // An attachment that is not a bitmap casts to null and ends the walk. The limit also ends a
  // chain that loops back on itself. A density outside 16 to 65536 is recorded as 96.
  for (ISmartPtr<Graphics::IBitmapDataEx> frame = image; frame && densities.size() < 65536;) {
    densities.push_back(usable(frame->GetResolution()));
    ISmartPtr<Graphics::IBitmapDataEx> next = frame->GetNextFrame();
    if (!next) {
      ISmartPtr<IRefObject> attached = frame->GetAttachment();
      next = ISmartPtr<Graphics::IBitmapDataEx>(dynamic_cast<Graphics::IBitmapDataEx*>(attached.Get()));
    }
    frame = next;
  }
  ISmartPtr<IImageDocument> document = Factory()->CreateImageDocument();
  document->SetImage(image.Get(), static_cast<uint32_t>(densities.front()));
  size_t index = 0;
  // SetImage took the first density as a whole number, so 300.5 went in as 300. This pass gives
  // each frame its recorded value back, in the order they were collected.
  for (ISmartPtr<Graphics::IBitmapDataEx> frame = document->GetImage(); frame && index < densities.size();
       frame = frame->GetNextFrame())
    frame->SetResolutionExact(densities[index++]);
  return ISmartPtr<IBaseDocument>(document.Get());
}

namespace {

bool OpenFile(OpenedPart& part) {
  part.file = OpenDocumentFile(part.spec.file);
  part.pdf = ISmartPtr<PDF::CDoc>(dynamic_cast<PDF::CDoc*>(part.file.Get()));
  return part.file != nullptr;
}

// Opens the file of the part and appends what it shows to the composite. With ranges that is the
// fragment, and the file document stays in `part` for the later lookup of links and source pages.
bool OpenPart(OpenedPart& part, ICompositeDocument& composite) {
  if (!OpenFile(part)) return false;
  IBaseDocument* shown = part.file.Get();
  if (part.spec.fragment) {
    part.fragment = Factory()->CreateFragmentDocument();
    const WString ranges = PDF::Utf8ToWide(AString(part.spec.ranges.c_str()));
    part.fragment->Open(part.file.Get(), ranges.c_str());
    shown = part.fragment.Get();
  }
  // Inserting at the current count appends, which keeps the composite's part numbers equal to the
  // positions in the vector.
  composite.Insert(shown, composite.GetCount());
  return true;
}

// Writes the form that OpenComposeSpec reads back: "file" comes first in each part, and "ranges"
// is present only for a fragment, even an empty one.
std::string SpecText(const std::vector<OpenedPart>& parts) {
  std::string text = "{\"parts\": [";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) text += ", ";
    text += "{\"file\": " + JsonString(parts[i].spec.file);
    if (parts[i].spec.fragment) text += ", \"ranges\": " + JsonString(parts[i].spec.ranges);
    text += "}";
  }
  return text + "]}\n";
}

// The page of the file that a page of the part shows.
uint32_t SourcePage(const OpenedPart& part, uint32_t partPage) {
  return part.fragment ? part.fragment->GetSourcePage(partPage) : partPage;
}

std::string MatrixText(const tq_matrix& m) {
  return "[" + JsonNumber(m.a) + ", " + JsonNumber(m.b) + ", " + JsonNumber(m.c) + ", " + JsonNumber(m.d) +
         ", " + JsonNumber(m.e) + ", " + JsonNumber(m.f) + "]";
}

// The hot spots of the links of a PDF page as the composite answers them at each link's centre,
// overlapping ones one after another.
std::string LinksText(const OpenedPart& part, uint32_t sourcePage, uint32_t page,
                      ICompositeDocument& composite, Viewer::IViewableDocument& view) {
  std::string text = "[";
  // Only PDF parts are searched for links; an image answers with an empty list.
  if (!part.pdf) return text + "]";
  ISmartPtr<PDF::IPageEx> pdfPage = part.pdf->GetDom().GetDocProps()->GetPageTree()->GetPage(sourcePage);
  auto annots = ISmartPtr<PDF::IAnnotsEx>::Adopt(pdfPage->GetAnnots());
  auto partView = ISmartPtr<Viewer::IViewableDocument>::Adopt(part.file->CreateViewable());
  tq_matrix toView;
  // This matrix leads to the part's own view at the part's resolution, so a centre still has to be
  // scaled to the composite's. If those are 72 and 144, the scale is 2 and the point (100, 50) is
  // tested at (200, 100).
  partView->GetPageMatrix(sourcePage, toView, 0, partView->GetResolution(), 1, 0, 0);
  const double scale = view.GetResolution() / partView->GetResolution();
  bool first = true;
  for (uint32_t i = 0, n = annots ? annots->GetCount() : 0; i < n; ++i) {
    ISmartPtr<PDF::IAnnot> annot = annots->GetAnnot(i);
    tq_rect rect;
    if (!annot || annot->GetSubtype() != PDF::AnnotKindLink || !annot->GetRect(rect)) continue;
    tq_point centre(rect.x + rect.width / 2, rect.y + rect.height / 2);
    toView.TransformPoint(centre);
    auto spot =
        ISmartPtr<IRefObject>::Adopt(view.HitTestLink(centre.x * scale, centre.y * scale, page, nullptr));
    auto* hotSpot = dynamic_cast<Viewer::IHotSpot*>(spot.Get());
    // The link under its own centre may be an upper one that overlaps it.
    const auto isThisLink = [&](Viewer::IHotSpot* candidate) {
      // A hot spot belongs to this link when its area is the annotation at the same index of the
      // page's list.
      auto* area = candidate ? dynamic_cast<PDF::IAnnot*>(candidate->GetArea()) : nullptr;
      return area && annots->IndexOf(area) == static_cast<int32_t>(i);
    };
    // Passing the previous spot asks for the next one at the same point. The number of annotations
    // bounds the walk, so it ends even if the spots repeat; a link not found by then is reported
    // with a null target.
    for (uint32_t walked = 0; hotSpot && !isThisLink(hotSpot) && walked < n; ++walked) {
      spot = ISmartPtr<IRefObject>::Adopt(
          view.HitTestLink(centre.x * scale, centre.y * scale, page, spot.Get()));
      hotSpot = dynamic_cast<Viewer::IHotSpot*>(spot.Get());
    }
    text += first ? "" : ", ";
    first = false;
    text += "{\"rect\": [" + JsonNumber(rect.x) + ", " + JsonNumber(rect.y) + ", " + JsonNumber(rect.width) +
            ", " + JsonNumber(rect.height) + "], ";
    if (!isThisLink(hotSpot)) {
      text += "\"target\": null}";
    } else if (auto* local = dynamic_cast<Viewer::IHotSpotLocalLink*>(hotSpot)) {
      tq_point point;
      const int32_t target = local->GetDestination(point);
      auto targetDocument = ISmartPtr<IBaseDocument>::Adopt(local->GetTarget());
      // Tells a link that leads to a page of the composite from one that leads into some other
      // document.
      const bool inComposite = targetDocument.Get() == static_cast<IBaseDocument*>(&composite);
      text += "\"target\": {\"page\": " + std::to_string(target) +
              ", \"document\": " + (inComposite ? "\"composite\"" : "\"other\"") + "}}";
    } else if (auto* external = dynamic_cast<Viewer::IHotSpotExtLink*>(hotSpot)) {
      text += "\"target\": {\"uri\": " + JsonText(std::u16string_view(external->GetURI())) + "}}";
    } else {
      text += "\"target\": null}";
    }
  }
  return text + "]";
}

}  // namespace

ISmartPtr<ICompositeDocument> OpenComposeSpec(const char* path) {
  std::string json;
  std::vector<JsonToken> tokens;
  if (!ReadBytes(path, json) || !ReadJsonStrings(json, tokens)) {
    std::fprintf(stderr, "orvane: cannot read the description %s\n", path);
    return nullptr;
  }
  std::vector<OpenedPart> parts;
  // Looks at neighbouring strings and acts only on a key followed by a value. "parts" is followed
  // by the key "file" and is passed over. A "ranges" value goes to the part opened last, so it has
  // to come after its "file".
  for (size_t i = 0; i + 1 < tokens.size(); ++i) {
    if (!tokens[i].key || tokens[i + 1].key) continue;
    if (tokens[i].text == "file") parts.push_back({{tokens[i + 1].text, "", false}, {}, {}, {}});
    if (tokens[i].text == "ranges" && !parts.empty()) {
      parts.back().spec.ranges = tokens[i + 1].text;
      parts.back().spec.fragment = true;
    }
  }
  ISmartPtr<ICompositeDocument> composite = Factory()->CreateCompositeDocument();
  for (OpenedPart& part : parts)
    if (!OpenPart(part, *composite)) return nullptr;
  return composite;
}

namespace {

// Page `page` of the public composite drawn through RenderPages and written as the PNG file the
// pattern names ("%d" becomes the 1-based page number).
bool RenderPublicPage(UWP::CompositeDocument& composite, uint32_t page, uint32_t dpi,
                      const std::string& pattern) {
  const Platform::Color white{255, 255, 255, 255};
  Platform::CRuntimePtr<UWP::Graphics::BitmapData> bitmap =
      composite.RenderPages(white, dpi, 0, 0, page, page);
  if (!bitmap) return false;
  ISmartPtr<Graphics::IBitmapDataEx> rgb = bitmap->GetImplementation()->GetEngineBitmap()->ConvertTo(1080);
  const uint32_t width = rgb->GetWidth(), height = rgb->GetHeight();
  // The size is computed in size_t, since 40000 by 40000 pixels at three bytes each is 4.8 billion
  // and would not fit 32 bits.
  std::vector<uint8_t> rows(size_t{width} * 3 * height);
  for (uint32_t y = 0; y < height; ++y)
    std::memcpy(rows.data() + size_t{y} * width * 3, rgb->GetRow(static_cast<int32_t>(y)), size_t{width} * 3);
  rgb->GetRow(-1);
  std::string name = pattern;
  const size_t at = name.find("%d");
  // A plain text replacement of the first "%d" only; the pattern is never used as a format string,
  // so other percent signs stay as typed.
  if (at != std::string::npos) name.replace(at, 2, std::to_string(page + 1));
  std::FILE* file = std::fopen(name.c_str(), "wb");
  if (!file) return false;
  const bool written = WriteRgbPng(file, rows.data(), width, height);
  // Closing comes first so that the file is released after a failed write too, and an error while
  // closing counts as failure.
  return std::fclose(file) == 0 && written;
}

}  // namespace

int RunCompose(int argc, char** argv) {
  const char* output = nullptr;
  bool links = false;
  bool viaPublic = false;
  const char* render = nullptr;
  uint32_t dpi = 150;
  // Tells "-r 150" from the default of 150, so that a repeated "-r" or one without "--render" can
  // be refused.
  bool haveDpi = false;
  std::vector<OpenedPart> parts;
  for (int i = 2; i < argc; ++i) {
    // A second "-o" fails this test and reaches the check for unknown options, so repeating it is
    // wrong usage.
    if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc && !output) {
      output = argv[++i];
    } else if (std::strcmp(argv[i], "--links") == 0) {
      links = true;
    } else if (std::strcmp(argv[i], "--public") == 0) {
      viaPublic = true;
    } else if (std::strcmp(argv[i], "--render") == 0 && i + 1 < argc && !render) {
      render = argv[++i];
    } else if (std::strcmp(argv[i], "-r") == 0 && i + 1 < argc && !haveDpi) {
      const auto value = ParseNumber(argv[++i]);
      if (!value || *value < 1 || *value > 4800) return kUsageError;
      dpi = *value;
      haveDpi = true;
    } else if (argv[i][0] == '-' && argv[i][1]) {
      return kUsageError;
    } else {
      // A single "-" also arrives here and is taken as a file name.
      parts.push_back({SplitArgument(argv[i]), {}, {}, {}});
    }
  }
  // Drawing goes through the public composite only.
  if (!output || parts.empty() || ((render || haveDpi) && !viaPublic) || (haveDpi && !render))
    return kUsageError;

  ISmartPtr<ICompositeDocument> composite = Factory()->CreateCompositeDocument();
  for (OpenedPart& part : parts)
    if (!OpenPart(part, *composite)) return 1;
  // Written only after every part has opened, so a file that cannot be read leaves an earlier
  // description untouched.
  std::ofstream spec(output, std::ios::binary);
  spec << SpecText(parts);
  // The flush forces the text out, so that a full disk or an unwritable path is noticed here.
  if (!spec.flush()) {
    std::fprintf(stderr, "orvane: cannot write %s\n", output);
    return 1;
  }

  auto view = ISmartPtr<Viewer::IViewableDocument>::Adopt(composite->CreateViewable());
  // With --public the pages are counted, found and drawn through the public composite.
  Platform::CRuntimePtr<UWP::CompositeDocument> publicComposite;
  if (viaPublic) publicComposite = UWP::WrapCompositeDocument(composite);
  // Both routes start from the same composite, so the lines printed with and without "--public"
  // can be compared.
  const uint32_t count = publicComposite ? publicComposite->GetPageCount() : view->GetPageCount();
  std::string line;
  for (uint32_t page = 0; page < count; ++page) {
    // A page is traced in three steps: to its part, to its page within that part, and through
    // SourcePage to the page of the file.
    const uint32_t partIndex =
        publicComposite ? publicComposite->GetDocumentOfPage(page) : composite->GetPartIndex(page);
    const uint32_t partPage =
        publicComposite ? publicComposite->GetPageInDocument(page) : composite->GetPartPage(page);
    const OpenedPart& part = parts[partIndex];
    const uint32_t sourcePage = SourcePage(part, partPage);
    double width = 0, height = 0;
    // The box and the matrix come from the engine's view with "--public" as well; only counting,
    // lookup and drawing change.
    view->GetPageBox(page, width, height);
    tq_matrix matrix;
    view->GetPageMatrix(page, matrix, 0, 72, 1, 0, 0);
    line = "{\"page\": " + std::to_string(page) + ", \"file\": " + JsonString(part.spec.file) +
           ", \"source_page\": " + std::to_string(sourcePage) + ", \"width\": " + JsonNumber(width) +
           ", \"height\": " + JsonNumber(height) + ", \"resolution\": " + JsonNumber(view->GetResolution()) +
           ", \"matrix\": " + MatrixText(matrix);
    if (links) line += ", \"links\": " + LinksText(part, sourcePage, page, *composite, *view);
    line += "}\n";
    // Printed before the page is drawn, so the line of a page that cannot be drawn is already out
    // when the run stops with status 1.
    std::fputs(line.c_str(), stdout);
    if (render && !RenderPublicPage(*publicComposite.Get(), page, dpi, render)) {
      std::fprintf(stderr, "orvane: cannot draw page %u\n", page + 1);
      return 1;
    }
  }
  std::fflush(stdout);
  return 0;
}

}  // namespace Sample
}  // namespace TQ
