#include "samples/render_command.h"

#include <malloc.h>
#include <png.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/documents/packages/opc_package.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/streams/stream.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/graphics/renderers/pdf/pdf_renderer.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/annotations/annot_kinds.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/pages/render_bitmap.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/forms/xfa/xfa_layout.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/winrt/graphics/bitmap_data_impl.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "engine/xps/package.h"
#include "engine/xps/viewable_xps.h"
#include "platform/rt/platform_streams.h"
#include "platform/runtime_object.h"
#include "samples/arguments.h"
#include "samples/security_options.h"
#include "tq/uwp/app_factory.h"
#include "tq/uwp/application.h"
#include "tq/uwp/graphics/bitmap_data.h"
#include "tq/uwp/pdf_orvane_sdk.h"
#include "tq/uwp/tq_color_i_rgba.h"
#include "tq/uwp/xps/document.h"
#include "tq/uwp/xps/documents.h"
#include "tq/uwp/xps/package.h"

namespace TQ {
namespace Sample {

namespace {

// Resolutions beyond this draw pages of gigapixels: refused as a usage error.
constexpr double kMaxResolution = 9600;

bool EndsWith(const std::string& text, const char* suffix) {
  const size_t n = std::strlen(suffix);
  return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

// "A-B" or "A", 1-based and in order.
bool ParsePages(const char* text, uint32_t& first, uint32_t& last) {
  const char* dash = std::strchr(text, '-');
  if (!dash) {
    const std::optional<uint32_t> page = ParseNumber(text);
    if (!page || *page == 0) return false;
    first = last = *page;
    return true;
  }
  const std::string head(text, dash);
  const std::optional<uint32_t> a = ParseNumber(head.c_str());
  const std::optional<uint32_t> b = ParseNumber(dash + 1);
  if (!a || !b || *a == 0 || *b < *a) return false;
  first = *a;
  last = *b;
  return true;
}

std::optional<double> ParseResolution(const char* text) {
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  if (!*text || *end || !std::isfinite(value) || value <= 0 || value > kMaxResolution) return std::nullopt;
  return value;
}

// Every "%d" of the pattern replaced by the page number.
std::string OutputPath(const std::string& pattern, uint32_t page) {
  std::string path;
  const std::string number = std::to_string(page);
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern.compare(i, 2, "%d") == 0) {
      path += number;
      ++i;
    } else {
      path += pattern[i];
    }
  }
  return path;
}

class CFile {
 public:
  explicit CFile(const std::string& path)
      : m_buffer(std::make_unique_for_overwrite<char[]>(kBufferSize)), m_file(std::fopen(path.c_str(), "wb")) {
    // Rows go out in large writes rather than a page's worth of small ones. The buffer is our own:
    // without one the C library keeps its default size whatever size is asked for.
    if (m_file) std::setvbuf(m_file, m_buffer.get(), _IOFBF, kBufferSize);
  }
  ~CFile() {
    if (m_file) std::fclose(m_file);
  }
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;
  FILE* Get() const { return m_file; }
  // Closes the file; false when anything written was lost.
  bool Close() {
    FILE* file = m_file;
    m_file = nullptr;
    return file && std::fclose(file) == 0;
  }

 private:
  static constexpr size_t kBufferSize = size_t{1} << 18;
  // Declared first: it outlives the stream that writes through it.
  std::unique_ptr<char[]> m_buffer;
  FILE* m_file;
};

// Writes all of `data` to the file descriptor, however many calls it takes.
bool WriteAll(int descriptor, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(descriptor, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

void WritePNM(FILE* file, Graphics::IBitmapDataEx* rgb) {
  const uint32_t width = rgb->GetWidth();
  const uint32_t height = rgb->GetHeight();
  const size_t rowSize = size_t{width} * 3;
  // Rows kept end to end in the bitmap's stream go out through a page-aligned buffer, a band at a
  // time, the header first: a rendered page makes its rows as they are read, so each band is
  // written while it is still in the cache, and the system copies it into the file's pages from
  // bytes at the same place in their page as where they land (from bytes a few places off, as a
  // page-aligned bitmap behind the header is, the copy costs about half as much again).
  if (IStream* stream = rgb->GetStream();
      stream && height > 0 && stream->GetSize() == uint64_t{rowSize} * height) {
    constexpr size_t kPage = 4096, kBand = size_t{64} << 10;
    const std::unique_ptr<uint8_t[]> storage = std::make_unique_for_overwrite<uint8_t[]>(kBand + kPage);
    uint8_t* band = storage.get() + (kPage - reinterpret_cast<uintptr_t>(storage.get()) % kPage) % kPage;
    size_t used = static_cast<size_t>(
        std::snprintf(reinterpret_cast<char*>(band), kBand, "P6\n%u %u\n255\n", width, height));
    if (std::fflush(file) != 0) ThrowEngineError(ErrorSystem);
    stream->Seek(0, SeekFromStart);
    for (uint64_t left = uint64_t{rowSize} * height; left > 0 || used > 0;) {
      const auto part = static_cast<uint32_t>(std::min<uint64_t>(left, kBand - used));
      if (part > 0 && stream->Read(band + used, part) != part) ThrowEngineError(ErrorSystem);
      left -= part;
      if (!WriteAll(fileno(file), band, used + part)) ThrowEngineError(ErrorSystem);
      used = 0;
    }
    return;
  }
  std::fprintf(file, "P6\n%u %u\n255\n", width, height);
  // Rows that lie end to end in memory go straight to the file, without a copy through the buffer.
  if (height > 1) {
    const uint8_t* first = rgb->GetRow(0);
    const uint8_t* last = rgb->GetRow(static_cast<int32_t>(height - 1));
    if (first && last == first + rowSize * (height - 1)) {
      const bool written = std::fflush(file) == 0 && WriteAll(fileno(file), first, rowSize * height);
      rgb->GetRow(-1);
      if (!written) ThrowEngineError(ErrorSystem);
      return;
    }
  }
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = rgb->GetRow(static_cast<int32_t>(y));
    if (!row || std::fwrite(row, 3, width, file) != width) {
      rgb->GetRow(-1);
      ThrowEngineError(ErrorSystem);
    }
  }
  rgb->GetRow(-1);
}

// libpng reports errors through a long jump; no C++ object with a destructor lives between the
// setjmp and the calls that may jump.
bool WritePNG(FILE* file, Graphics::IBitmapDataEx* rgb) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  const uint32_t width = rgb->GetWidth();
  const uint32_t height = rgb->GetHeight();
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    rgb->GetRow(-1);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Pages are mostly flat colour: fast compression loses little.
  png_set_compression_level(png, 3);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_write_info(png, info);
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* row = rgb->GetRow(static_cast<int32_t>(y));
    if (!row) png_error(png, "missing row");
    png_write_row(png, row);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  rgb->GetRow(-1);
  return true;
}

// A ZIP archive: an XPS package, drawn page by page through the XPS renderer.
bool IsPackage(const char* path) {
  FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  unsigned char magic[4] = {};
  const bool zip = std::fread(magic, 1, 4, file) == 4 && magic[0] == 'P' && magic[1] == 'K' &&
                   magic[2] == 3 && magic[3] == 4;
  std::fclose(file);
  return zip;
}

// The page on white at `resolution`, drawn through the viewable document in blocks of markup.
Graphics::IBitmapDataEx* RenderXpsPage(XPS::CViewableXPS* viewable, uint32_t index, double resolution,
                                       uint32_t flags) {
  double pageWidth = 0, pageHeight = 0;
  viewable->GetPageBox(index, pageWidth, pageHeight);
  tq_matrix matrix;
  viewable->GetPageMatrix(index, matrix, 0, resolution, 1, 0, 0);
  tq_rect device(0, 0, pageWidth, pageHeight);
  matrix.TransformRect(device);
  uint32_t width = 0, height = 0;
  PDF::BitmapExtent(device, width, height);
  ISmartPtr<Graphics::CD2DBitmapContext> context =
      OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(width, height, 96.0, 96.0, false);
  const ColorRecord white = PDF::OpaqueWhite();
  context->BeginDraw();
  context->Clear(white, true, 1);
  context->EndDraw();
  context->SetQualityLevel(12);
  bool more = viewable->DrawPage(index, context.Get(), matrix, flags, 0);
  while (more) more = context->RenderStep(false);
  return PDF::TakeRenderedBitmap(context.Get(), 255, flags);
}

// One pageArea of an XFA form on white at `resolution`, drawn by the XFA renderer.
Graphics::IBitmapDataEx* RenderXfaPage(PDFXFA::XFALayoutPage* page, double resolution, uint32_t flags) {
  const double scale = resolution / 72;
  tq_matrix matrix(scale, 0, 0, scale, 0, 0);
  tq_rect device(0, 0, page->width, page->height);
  matrix.TransformRect(device);
  uint32_t width = 0, height = 0;
  PDF::BitmapExtent(device, width, height);
  ISmartPtr<Graphics::CD2DBitmapContext> context =
      OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(width, height, 96.0, 96.0, false);
  const ColorRecord white = PDF::OpaqueWhite();
  context->BeginDraw();
  context->Clear(white, true, 1);
  context->EndDraw();
  const tq_rect clip(0, 0, page->width, page->height);
  bool more = context->StartRendering(context->CreateXFARenderer(page), &matrix, &clip, flags);
  while (more) more = context->RenderStep(false);
  return PDF::TakeRenderedBitmap(context.Get(), 255, flags);
}

// Writes one drawn page to the file its number names and prints its line; 1 when the file
// cannot be written.
int WritePage(ISmartPtr<Graphics::IBitmapDataEx> bitmap, const std::string& pattern, uint32_t number, bool png,
              int32_t status) {
  if (!bitmap) ThrowEngineError(ErrorInvalidFormat);
  if (bitmap->GetFormat() != Graphics::BitmapRGB) bitmap = bitmap->ConvertTo(Graphics::BitmapRGB);
  const std::string target = OutputPath(pattern, number);
  CFile file(target);
  if (!file.Get()) {
    std::fprintf(stderr, "orvane: cannot write %s\n", target.c_str());
    return 1;
  }
  if (png) {
    if (!WritePNG(file.Get(), bitmap.Get())) ThrowEngineError(ErrorSystem);
  } else {
    WritePNM(file.Get(), bitmap.Get());
  }
  if (!file.Close()) ThrowEngineError(ErrorSystem);
  std::printf("{\"page\": %u, \"width\": %u, \"height\": %u, \"status\": %d}\n", number, bitmap->GetWidth(),
              bitmap->GetHeight(), status);
  std::fflush(stdout);
  return 0;
}

// The package's pages through the public classes: the factory's package opened from a copy of
// the file, each page drawn by RenderPages of its document on white.
int RenderPublicPackage(const char* path, std::optional<uint32_t> first, std::optional<uint32_t> last,
                        double resolution, const std::string& out, bool png) {
  using Platform::CRuntimePtr;
  CRuntimePtr<UWP::AppFactory> factory = UWP::PDFOrvaneSDK::GetApplication()->GetFactory();
  CRuntimePtr<Platform::CByteStream> file = Platform::CByteStream::OpenFile(path, false);
  if (!file) {
    std::fprintf(stderr, "orvane: cannot read %s\n", path);
    return 1;
  }
  CRuntimePtr<UWP::XPS::Package> package = factory->CreateXPSPackage();
  package->Open(factory->CopyStream(file.Get()).Get());
  CRuntimePtr<UWP::XPS::Documents> documents = package->GetDocuments();
  std::vector<CRuntimePtr<UWP::XPS::Document>> owners;
  std::vector<uint32_t> locals;
  for (uint32_t d = 0; d < documents->GetCount(); ++d) {
    CRuntimePtr<UWP::XPS::Document> document = documents->GetAt(d);
    for (uint32_t p = 0; p < document->GetPageCount(); ++p) {
      owners.push_back(document);
      locals.push_back(p);
    }
  }
  const uint32_t count = static_cast<uint32_t>(owners.size());
  const uint32_t from = first ? *first : 1;
  const uint32_t to = last ? *last : count;
  if (count == 0 || to > count) {
    std::fprintf(stderr, "orvane: the file has no page %u (it has %u)\n", count == 0 ? from : to, count);
    return 1;
  }
  CRuntimePtr<UWP::tq_color_i_rgba> white = UWP::tq_color_i_rgba::Create(255, 255, 255, 255);
  for (uint32_t number = from; number <= to; ++number) {
    CRuntimePtr<UWP::Graphics::BitmapData> drawn = owners[number - 1]->RenderPages(
        white.Get(), static_cast<int32_t>(resolution + 0.5), 0, locals[number - 1], locals[number - 1]);
    ISmartPtr<Graphics::IBitmapDataEx> bitmap(UWP::Graphics::EngineBitmapOf(drawn.Get()));
    if (WritePage(std::move(bitmap), out, number, png, 0)) return 1;
    // One page's markup at a time, whatever the length of the package.
    owners[number - 1]->UnloadPages();
  }
  return 0;
}

}  // namespace

// "Square,Widget,…": subtype names, case as written in files or not.
std::optional<uint32_t> ParseAnnotKinds(const char* text) {
  uint32_t mask = 0;
  std::string list(text);
  size_t start = 0;
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    const std::string name = list.substr(start, comma - start);
    // Widgets are made by the forms, not the annotation factory, which has no name for them.
    uint32_t found = strcasecmp(name.c_str(), "Widget") == 0 ? uint32_t{PDF::AnnotKindWidget} : 0;
    for (uint32_t bit = 1; bit <= 0x8000000u && !found; bit <<= 1) {
      const char* subtype = PDF::AnnotKindSubtypeName(bit);
      if (subtype && !name.empty() && strcasecmp(subtype, name.c_str()) == 0) found = bit;
    }
    if (!found) return std::nullopt;
    mask |= found;
    start = comma + 1;
  }
  return mask;
}


int RunRender(int argc, char** argv) {
  // orvane render FILE [--pages A-B] [-r DPI] [--font-mode 0|1|2] [--unicode-text] [--rich] [--xfa]
  //               [--public] -o OUT
  if (argc < 5) return 2;
  const char* path = argv[2];
  std::optional<std::string> out;
  std::optional<uint32_t> first, last;
  double resolution = 150;
  bool haveResolution = false;
  std::optional<int32_t> fontMode;
  bool unicodeText = false;
  bool rich = false;
  bool xfa = false;
  // XPS packages through the public package and document classes, as an application draws them.
  bool publicRoute = false;
  // Annotation kinds drawn over the page (none without --annots); --print draws as for printing.
  uint32_t annotMask = 0;
  bool annots = false, print = false;
  for (int i = 3; i < argc; ++i) {
    const char* option = argv[i];
    if (std::strcmp(option, "--annots") == 0 && !annots) {
      annots = true;
      annotMask = 0xFFFFFFFFu;
      if (i + 1 < argc && argv[i + 1][0] != '-') {
        const std::optional<uint32_t> mask = ParseAnnotKinds(argv[++i]);
        if (!mask) return 2;
        annotMask = *mask;
      }
      continue;
    }
    if (std::strcmp(option, "--print") == 0 && !print) {
      print = true;
      continue;
    }
    if (std::strcmp(option, "--unicode-text") == 0 && !unicodeText) {
      unicodeText = true;
      continue;
    }
    if (std::strcmp(option, "--xfa") == 0 && !xfa) {
      xfa = true;
      continue;
    }
    if (std::strcmp(option, "--rich") == 0 && !rich) {
      rich = true;
      continue;
    }
    if (std::strcmp(option, "--public") == 0 && !publicRoute) {
      publicRoute = true;
      continue;
    }
    if (i + 1 >= argc) return 2;
    const char* value = argv[++i];
    if (std::strcmp(option, "-o") == 0 && !out) {
      out = value;
    } else if (std::strcmp(option, "--pages") == 0 && !first) {
      uint32_t a = 0, b = 0;
      if (!ParsePages(value, a, b)) return 2;
      first = a;
      last = b;
    } else if (std::strcmp(option, "--font-mode") == 0 && !fontMode) {
      if (std::strcmp(value, "0") != 0 && std::strcmp(value, "1") != 0 && std::strcmp(value, "2") != 0)
        return 2;
      fontMode = value[0] - '0';
    } else if (std::strcmp(option, "-r") == 0 && !haveResolution) {
      const std::optional<double> dpi = ParseResolution(value);
      if (!dpi) return 2;
      resolution = *dpi;
      haveResolution = true;
    } else {
      return 2;
    }
  }
  if (!out || out->empty()) return 2;
  const bool png = EndsWith(*out, ".png");
  if (!png && !EndsWith(*out, ".ppm") && !EndsWith(*out, ".pnm")) return 2;

  if (publicRoute && !IsPackage(path)) return 2;
  if (publicRoute) {
    try {
      return RenderPublicPackage(path, first, last, resolution, *out, png);
    } catch (const Platform::CRuntimeException& e) {
      std::fprintf(stderr, "orvane: the public classes failed with 0x%08x\n", static_cast<uint32_t>(e.GetResult()));
      return 1;
    }
  }
  if (IsPackage(path)) {
    auto package = MakeRef<XPS::CPackage>();
    package->OpenFile(OPC::OpcWide(path).c_str());
    auto viewable = MakeRef<XPS::CViewableXPS>(package.Get(), nullptr);
    const uint32_t count = viewable->GetPageCount();
    const uint32_t from = first ? *first : 1;
    const uint32_t to = last ? *last : count;
    if (count == 0 || to > count) {
      std::fprintf(stderr, "orvane: the file has no page %u (it has %u)\n", count == 0 ? from : to, count);
      return 1;
    }
    for (uint32_t number = from; number <= to; ++number) {
      ISmartPtr<Graphics::IBitmapDataEx> bitmap = ISmartPtr<Graphics::IBitmapDataEx>::Adopt(
          RenderXpsPage(viewable.Get(), number - 1, resolution, print ? Graphics::RenderFlagPrint : 0u));
      if (WritePage(std::move(bitmap), *out, number, png, 0)) return 1;
      // One page's markup at a time, whatever the length of the package.
      viewable->CompactPage(number - 1);
    }
    return 0;
  }

  ISmartPtr<PDF::CDoc> doc = OpenProtectedFile(path);
  if (xfa) {
    // The pageAreas of the form's XFA template, in place of the PDF pages.
    PDF::CDocProps* props = doc->GetDom().GetDocProps();
    std::vector<ISmartPtr<PDFXFA::XFALayoutPage>> pages;
    if (props->GetCatalog()->GetDictionary("AcroForm")) {
      PDF::CFormFields* form = props->GetFormFields();
      form->Load(false);
      form->SetXFAMode(1);
      pages = PDFXFA::BuildXFALayoutPages(form->GetXFADocument());
    }
    const uint32_t count = static_cast<uint32_t>(pages.size());
    const uint32_t from = first ? *first : 1;
    const uint32_t to = last ? *last : count;
    if (count == 0 || to > count) {
      std::fprintf(stderr, "orvane: the form has no XFA page %u (it has %u)\n", count == 0 ? from : to,
                   count);
      return 1;
    }
    for (uint32_t number = from; number <= to; ++number) {
      ISmartPtr<Graphics::IBitmapDataEx> bitmap = ISmartPtr<Graphics::IBitmapDataEx>::Adopt(
          RenderXfaPage(pages[number - 1].Get(), resolution, print ? Graphics::RenderFlagPrint : 0u));
      if (WritePage(std::move(bitmap), *out, number, png, 0)) return 1;
    }
    return 0;
  }
  PDF::CPages* tree = doc->GetDom().GetDocProps()->GetPageTree();
  const uint32_t count = tree->GetCount();
  const uint32_t from = first ? *first : 1;
  const uint32_t to = last ? *last : count;
  if (count == 0 || to > count) {
    std::fprintf(stderr, "orvane: the file has no page %u (it has %u)\n", count == 0 ? from : to, count);
    return 1;
  }
  // Outlines for every font by default, the way the peers draw; modes 1 and 2 draw fonts through
  // installed faces and the faces of their own programs.
  CApp::Instance()->GetSettings()->SetRenderOption1(fontMode ? *fontMode : 0);
  const uint32_t flags = Graphics::RenderFlagBlend | (unicodeText ? Graphics::RenderFlagUnicodeText : 0u) |
                         (print ? Graphics::RenderFlagPrint : 0u);
  // Every page needs buffers of the same few sizes (its pixels, their RGB copy): the freed ones
  // stay with the allocator for the next page instead of going back to the system and being
  // faulted in again.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);

  for (uint32_t number = from; number <= to; ++number) {
    ISmartPtr<PDF::IPageEx> page = tree->GetPage(number - 1);
    tq_matrix matrix;
    page->GetPageMatrix(matrix, 0, resolution, 1, 0, 0);
    uint32_t richStatus = 0;
    ISmartPtr<Graphics::IBitmapDataEx> bitmap = ISmartPtr<Graphics::IBitmapDataEx>::Adopt(
        rich ? PDF::RenderRichPage(page.Get(), matrix, flags, &richStatus)
             : page->RenderToBitmapWhite(&matrix, flags, annotMask));
    if (WritePage(std::move(bitmap), *out, number, png,
                  rich ? static_cast<int32_t>(richStatus) : page->GetLastRenderStatus()))
      return 1;
    // A page is drawn once (its bitmap went with the write): its parsed content and decoded
    // resources go before the next page is read, so that memory holds one page at a time whatever
    // the length of the file.
    page->Compact(PDF::CPages::kDefaultCompactFlags);
  }
  return 0;
}

}  // namespace Sample
}  // namespace TQ
