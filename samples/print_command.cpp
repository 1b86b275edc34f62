/*
 * Prints a document either straight through an engine print provider or, with --public, through
 * the public provider and a print task. RunPrint checks the options before it opens the document,
 * turns millimetres into 1/96 inch units and configures one of the two routes with the same
 * values. Each route then branches: a preview renders one sheet to a PNG, anything else runs the
 * whole job and reports sheets and bytes as JSON on stdout. Provider settings go in before the
 * layout starts, and sheet counts are read only after pagination or preparation.
 */
#include "samples/print_command.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/documents/composite_document.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/records/base_document.h"
#include "engine/foundation/streams/stream.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/d2d/print_provider.h"
#include "engine/graphics/d2d/print_target.h"
#include "engine/graphics/drawing_context.h"
#include "engine/graphics/renderers/pdf/pdf_renderer.h"
#include "engine/os/file_system.h"
#include "engine/os/system_tools.h"
#include "engine/winrt/documents/base_document_impl.h"
#include "engine/winrt/print/print_provider_impl.h"
#include "platform/devices/print/print_task.h"
#include "platform/devices/print/spooler.h"
#include "samples/arguments.h"
#include "samples/compose_command.h"
#include "samples/png_writer.h"

namespace TQ {
namespace Sample {

namespace {

constexpr int kUsageError = 2;
// Paper and margins are typed in millimetres but handed on at 96 units to the inch: 210 mm becomes
// 210 * 96 / 25.4, about 793.7.
constexpr double kPixelsPerMillimetre = 96.0 / 25.4;

// The length test comes first because the unsigned subtraction would wrap for a text shorter than
// the suffix. Case counts, so "A.PDF" does not end with ".pdf".
bool EndsWith(const std::string& text, const char* suffix) {
  const size_t n = std::strlen(suffix);
  return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

// Zero is accepted, which a margin needs; callers that want more than zero test for it themselves.
// The whole text must be a number, so "12mm" fails on *end. Empty text needs its own test, since
// strtod would return 0 with end at the terminator.
std::optional<double> ParsePositive(const char* text, double largest) {
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  if (!*text || *end || !std::isfinite(value) || value < 0 || value > largest) return std::nullopt;
  return value;
}

// "a4", "letter" or "WxH" in millimetres.
bool ParsePaper(const char* text, double& width, double& height) {
  if (std::strcmp(text, "a4") == 0) {
    width = 210;
    height = 297;
    return true;
  }
  if (std::strcmp(text, "letter") == 0) {
    width = 215.9;
    height = 279.4;
    return true;
  }
  // Splits at the first 'x': "100x150" gives "100" and "150". The outputs are written only after
  // both sides pass, so a refused text leaves the caller's width and height as they were.
  const char* x = std::strchr(text, 'x');
  if (!x) return false;
  const std::string w(text, x);
  const auto a = ParsePositive(w.c_str(), 5000), b = ParsePositive(x + 1, 5000);
  if (!a || !b || *a <= 0 || *b <= 0) return false;
  width = *a;
  height = *b;
  return true;
}

std::optional<Print::PrintPageSelection> ParseSelection(const char* text) {
  // The position in the table is cast to the enum, so the order must follow PrintPageSelection:
  // "backs" gives 5. Position 3 has no name and cannot be chosen by text; the null keeps the later
  // names in their places and must be tested before strcmp.
  static const char* const kNames[] = {"all", "odd", "even", nullptr, "fronts", "backs"};
  for (int i = 0; i < 6; ++i)
    if (kNames[i] && std::strcmp(text, kNames[i]) == 0) return static_cast<Print::PrintPageSelection>(i);
  return std::nullopt;
}

std::optional<Print::PrintScaling> ParseScaling(const char* text) {
  // As with the selections, the index becomes the enum value ("fit-paper" gives 3), so names may
  // not be reordered on their own.
  static const char* const kNames[] = {"none", "fit-printable", "shrink-printable", "fit-paper",
                                       "shrink-paper"};
  for (int i = 0; i < 5; ++i)
    if (std::strcmp(text, kNames[i]) == 0) return static_cast<Print::PrintScaling>(i);
  return std::nullopt;
}

// Prints one JSON line for each sheet it is told of. Both indexes are raised by one for the
// reader, so sheet 0 showing page 4 prints as sheet 1, page 5.
class CSheetReporter final : public Print::IPrintCallback {
 public:
  bool OnSheet(uint32_t page, uint32_t sheet, uint32_t) override {
    std::printf("{\"sheet\": %u, \"page\": %u}\n", sheet + 1, page + 1);
    return true;
  }
};

// Gathers the rows into one tightly packed block, three bytes a pixel, before the PNG writer gets
// them. The file is opened only after that, so a failed conversion or a missing row leaves an
// existing file untouched.
bool WritePreview(const std::string& path, Graphics::IBitmapData* preview) {
  ISmartPtr<Graphics::IBitmapDataEx> rgb = preview->ConvertTo(Graphics::BitmapRGB);
  if (!rgb) return false;
  const uint32_t width = rgb->GetWidth(), height = rgb->GetHeight();
  std::string pixels;
  // Widening width first makes the product a size_t; in 32 bits a large bitmap could overflow it.
  pixels.reserve(size_t{width} * height * 3);
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = rgb->GetRow(static_cast<int32_t>(y));
    if (!row) return false;
    pixels.append(reinterpret_cast<const char*>(row), size_t{width} * 3);
  }
  // The rows have been copied by now, so no row pointer is used after this call.
  rgb->GetRow(-1);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = WriteRgbPng(file, reinterpret_cast<const uint8_t*>(pixels.data()), width, height);
  // fclose stands first so that the file is closed even when the PNG failed, and an error while
  // flushing at the close counts as a failed write.
  return std::fclose(file) == 0 && written;
}

// Every job to each of the spoolers: a file and a queue take the same bytes.
class CSpoolers final : public Platform::Print::ISpooler {
 public:
  // Takes ownership. The order of adding is the order in which a job is submitted.
  void Add(std::unique_ptr<Platform::Print::ISpooler> spooler) { m_spoolers.push_back(std::move(spooler)); }
  // Stops at the first spooler that fails and keeps its error text. Those before it have already
  // taken the job and are not undone; those after it never see it. Clearing the error first ties
  // GetError to the latest job.
  bool Submit(const uint8_t* pdf, size_t size, const std::u16string& jobName, uint32_t copies) override {
    m_error.clear();
    for (auto& spooler : m_spoolers) {
      if (!spooler->Submit(pdf, size, jobName, copies)) {
        m_error = spooler->GetError();
        return false;
      }
    }
    return true;
  }
  const std::string& GetError() const override { return m_error; }

 private:
  std::vector<std::unique_ptr<Platform::Print::ISpooler>> m_spoolers;
  std::string m_error;
};

// The checked options of one public print. PrintThroughTask dereferences out without a test when
// preview is set, so a caller must set both together. The preview sheet counts from 1; paper and
// printable are in 1/96 inch units.
struct PublicPrint {
  std::optional<std::string> out, queue, server, pages;
  std::optional<uint32_t> preview, copies;
  Print::PrintPageSelection selection = Print::PageSelectionAll;
  std::optional<Print::PrintScaling> scaling;
  bool reverse = false, autoRotate = true, center = true, perPagePaper = false;
  int32_t mode = 0;
  uint32_t maxWidth = 0, maxHeight = 0, dpi = 300;
  Print::PaperSize paper{};
  tq_rect printable{0, 0, 0, 0};
  std::string jobName;
};

// The document printed as an application prints it: the public provider's options, its print
// document source driven by the print system's task, the job spooled to a file or a queue.
int PrintThroughTask(IBaseDocument* document, const PublicPrint& request) {
  Platform::CRuntimePtr<UWP::PrintProvider> provider = UWP::WrapBaseDocument(document)->GetPrintProvider();
  if (!provider) return 1;
  // A page list wins over the selection: the range text is used with the range selection, so both
  // are set together.
  provider->PutPageSelection(request.pages ? Print::PageSelectionRange : request.selection);
  if (request.pages) {
    const WString text =
        OS::CSystemTools::Instance()->MultiByteToWide(request.pages->c_str(), -1, OS::CodePageUtf8);
    provider->PutPageRanges(Platform::HString(text.c_str()));
  }
  provider->PutReverseOrder(request.reverse);
  // Without --scaling the provider keeps its own default.
  if (request.scaling) provider->PutPageScaling(*request.scaling);
  provider->PutAutoRotate(request.autoRotate);
  provider->PutCenterPage(request.center);
  provider->PutPaperPerPage(request.perPagePaper ? 1 : 0);
  provider->PutPrintMode(request.mode);
  provider->PutRenderFlags(static_cast<int32_t>(Graphics::RenderFlagBlend));
  Platform::Print::PrintTaskOptions options;
  options.paperSize = {static_cast<float>(request.paper.width), static_cast<float>(request.paper.height)};
  // The printable area is a corner and a size, while the task is given edges. With a 10 mm margin
  // on A4, x is 37.8 and the width 718.1, so the right edge is 755.9.
  options.imageableRect = {static_cast<float>(request.printable.x), static_cast<float>(request.printable.y),
                           static_cast<float>(request.printable.x + request.printable.width),
                           static_cast<float>(request.printable.y + request.printable.height)};
  options.dpiX = options.dpiY = static_cast<float>(request.dpi);
  options.previewSize = {static_cast<float>(request.maxWidth), static_cast<float>(request.maxHeight)};
  const WString jobName =
      OS::CSystemTools::Instance()->MultiByteToWide(request.jobName.c_str(), -1, OS::CodePageUtf8);
  options.jobName = std::u16string(jobName.c_str());
  options.copies = request.copies.value_or(1);
  Platform::Print::CPrintTask task(provider->GetDocumentSource(), options);

  if (request.preview) {
    // Pagination follows the start of the preview and is skipped if that fails. The sheet count
    // below depends on both.
    if (FAILED(task.StartPreview()) || FAILED(task.Paginate())) ThrowEngineError(ErrorInvalidParam);
    const uint32_t sheets = task.GetPreviewTarget()->GetJobPageCount();
    if (*request.preview > sheets) {
      std::fprintf(stderr, "orvane: there is no sheet %u (there are %u)\n", *request.preview, sheets);
      ThrowEngineError(ErrorInvalidParam);
    }
    std::vector<uint8_t> rgb;
    uint32_t width = 0, height = 0;
    // The task takes the sheet number as typed, counting from 1; the direct route subtracts one
    // instead.
    if (FAILED(task.MakePage(*request.preview)) ||
        !task.GetPreviewTarget()->CopyPageRgb(*request.preview, rgb, width, height))
      ThrowEngineError(ErrorInvalidParam);
    // Opened only once the sheet has been drawn, so a failed rendering does not empty an earlier
    // file.
    std::FILE* file = std::fopen(request.out->c_str(), "wb");
    const bool written = file && WriteRgbPng(file, rgb.data(), width, height);
    // The null test guards fclose, and the close comes before the look at written, so an opened
    // file is closed whatever the PNG writer returned.
    if (!file || std::fclose(file) != 0 || !written) {
      std::fprintf(stderr, "orvane: cannot write %s\n", request.out->c_str());
      return 1;
    }
    std::printf("{\"width\": %u, \"height\": %u}\n", width, height);
    return 0;
  }

  CSpoolers spoolers;
  std::shared_ptr<std::FILE> file;
  uint64_t bytes = 0;
  if (request.out) {
    // A shared_ptr runs its deleter even for a null pointer it was given, hence the test inside.
    // The writer below keeps a copy, so the file stays open as long as either holder needs it.
    file.reset(std::fopen(request.out->c_str(), "wb"), [](std::FILE* f) {
      if (f) std::fclose(f);
    });
    if (!file) {
      std::fprintf(stderr, "orvane: cannot write %s\n", request.out->c_str());
      return 1;
    }
    // Flushing after each piece lets a full disk fail the job here, while the spooler can still
    // report it. bytes is captured by reference, so the callback must not run after this function
    // has returned.
    spoolers.Add(Platform::Print::CreateWriterSpooler([file, &bytes](const uint8_t* data, size_t size) {
      bytes += size;
      return std::fwrite(data, 1, size, file.get()) == size && std::fflush(file.get()) == 0;
    }));
  }
  // Added after the file, so a job that could not be written to the file does not reach the queue.
  if (request.queue)
    spoolers.Add(Platform::Print::CreateCupsSpooler({*request.queue, request.server.value_or("")}));
  const HRESULT printed = task.Print(spoolers);
  if (FAILED(printed)) {
    // An empty spooler error means the failure came from elsewhere in the task, so a general text
    // stands in.
    std::fprintf(
        stderr, "orvane: printing failed: %s\n",
        spoolers.GetError().empty() ? "the print document source failed" : spoolers.GetError().c_str());
    return 1;
  }
  // Only the file writer counts bytes: a job sent to a queue alone reports 0.
  std::printf("{\"sheets\": %u, \"bytes\": %llu}\n",
              provider->GetImplementation()->GetEngine()->GetSheetCount(),
              static_cast<unsigned long long>(bytes));
  return 0;
}

}  // namespace

int RunPrint(int argc, char** argv) {
  if (argc < 5) return kUsageError;
  const std::string path = argv[2];
  std::optional<std::string> out, pages, queue, server;
  std::optional<uint32_t> copies;
  std::optional<Print::PrintPageSelection> selection;
  std::optional<Print::PrintScaling> scaling;
  std::optional<uint32_t> preview, mode, dpi;
  uint32_t maxWidth = 0, maxHeight = 0;
  double paperWidth = 210, paperHeight = 297, margin = 0;
  bool reverse = false, noAutoRotate = false, noCenter = false, perPagePaper = false, havePaper = false,
       haveMargin = false, publicRoute = false;
  // Each option may be given once. A repeated one fails its "not yet seen" test and falls through
  // to the final else: a second --reverse takes the next argument as its value, matches nothing
  // and ends as a usage error.
  for (int i = 3; i < argc; ++i) {
    const char* option = argv[i];
    if (std::strcmp(option, "--public") == 0 && !publicRoute) {
      publicRoute = true;
      continue;
    }
    if (std::strcmp(option, "--reverse") == 0 && !reverse) {
      reverse = true;
      continue;
    }
    if (std::strcmp(option, "--no-auto-rotate") == 0 && !noAutoRotate) {
      noAutoRotate = true;
      continue;
    }
    if (std::strcmp(option, "--no-center") == 0 && !noCenter) {
      noCenter = true;
      continue;
    }
    if (std::strcmp(option, "--per-page-paper") == 0 && !perPagePaper) {
      perPagePaper = true;
      continue;
    }
    // The options from here on need a value, so one standing last is a usage error.
    if (i + 1 >= argc) return kUsageError;
    const char* value = argv[++i];
    if (std::strcmp(option, "-o") == 0 && !out) {
      out = value;
    } else if (std::strcmp(option, "--pages") == 0 && !pages) {
      pages = value;
    } else if (std::strcmp(option, "--select") == 0 && !selection) {
      selection = ParseSelection(value);
      if (!selection) {
        // An unknown selection is named on stderr and returns 1, where the other malformed values
        // return 2.
        std::fprintf(stderr, "orvane: unknown selection %s\n", value);
        return 1;
      }
    } else if (std::strcmp(option, "--scaling") == 0 && !scaling) {
      scaling = ParseScaling(value);
      if (!scaling) return kUsageError;
    } else if (std::strcmp(option, "--paper") == 0 && !havePaper) {
      if (!ParsePaper(value, paperWidth, paperHeight)) return kUsageError;
      havePaper = true;
    } else if (std::strcmp(option, "--margin") == 0 && !haveMargin) {
      const auto m = ParsePositive(value, 1000);
      if (!m) return kUsageError;
      margin = *m;
      haveMargin = true;
    } else if (std::strcmp(option, "--mode") == 0 && !mode) {
      mode = ParseNumber(value);
      if (!mode || *mode > 3) return kUsageError;
    } else if (std::strcmp(option, "--dpi") == 0 && !dpi) {
      dpi = ParseNumber(value);
      if (!dpi || *dpi == 0 || *dpi > 9600) return kUsageError;
    } else if (std::strcmp(option, "--preview") == 0 && !preview) {
      preview = ParseNumber(value);
      if (!preview || *preview == 0) return kUsageError;
    } else if (std::strcmp(option, "--queue") == 0 && !queue && *value) {
      queue = value;
    } else if (std::strcmp(option, "--server") == 0 && !server && *value) {
      server = value;
    } else if (std::strcmp(option, "--copies") == 0 && !copies) {
      copies = ParseNumber(value);
      if (!copies || *copies == 0 || *copies > 999) return kUsageError;
    } else if (std::strcmp(option, "--max") == 0 && maxWidth == 0) {
      // There is no separate flag for --max: a maxWidth other than 0 marks it as given.
      if (!ParseSize(value, maxWidth, maxHeight, 16384)) return kUsageError;
    } else {
      return kUsageError;
    }
  }
  // A queue (on the public route) takes the job beside or instead of a file.
  if ((queue || server || copies) && (!publicRoute || preview)) return kUsageError;
  if (server && !queue) return kUsageError;
  // Later code dereferences out relying on this. A preview or the direct route cannot have a
  // queue, as checked above, so both are sure to have a file name here.
  if (!queue && (!out || out->empty())) return kUsageError;
  // A preview needs both --max and a .png name; a printed job needs a .pdf name.
  if (out &&
      (out->empty() || (preview ? (maxWidth == 0 || !EndsWith(*out, ".png")) : !EndsWith(*out, ".pdf"))))
    return kUsageError;
  // A page list implies its own selection, so "--pages 1-3 --select odd" is refused rather than
  // one silently winning.
  if (pages && selection && *selection != Print::PageSelectionRange) return kUsageError;
  // Keeps the printable area larger than nothing on the shorter side: on A4 a margin of 105 mm is
  // refused, since 2 * 105 reaches 210, while 104 leaves 2 mm.
  if (2 * margin >= std::min(paperWidth, paperHeight)) return kUsageError;

  ISmartPtr<IBaseDocument> document;
  // The suffix alone decides how the file is opened; its content is not looked at here.
  if (EndsWith(path, ".json")) {
    document = ISmartPtr<IBaseDocument>(OpenComposeSpec(path.c_str()).Get());
  } else {
    document = OpenDocumentFile(path);
  }
  if (!document) return 1;
  const Print::PaperSize paper{paperWidth * kPixelsPerMillimetre, paperHeight * kPixelsPerMillimetre};
  const double inset = margin * kPixelsPerMillimetre;
  const tq_rect printable(inset, inset, paper.width - 2 * inset, paper.height - 2 * inset);
  const uint32_t resolution = dpi.value_or(300);
  if (publicRoute) {
    PublicPrint request;
    request.out = out;
    request.queue = queue;
    request.server = server;
    request.pages = pages;
    request.preview = preview;
    request.copies = copies;
    request.selection = selection.value_or(Print::PageSelectionAll);
    request.scaling = scaling;
    request.reverse = reverse;
    request.autoRotate = !noAutoRotate;
    request.center = !noCenter;
    request.perPagePaper = perPagePaper;
    request.mode = static_cast<int32_t>(mode.value_or(0));
    request.maxWidth = maxWidth;
    request.maxHeight = maxHeight;
    request.dpi = resolution;
    request.paper = paper;
    request.printable = printable;
    // The job is named after the last part of the path: "docs/a.pdf" gives "a.pdf", and a path
    // without a slash is used whole.
    const size_t slash = path.find_last_of('/');
    request.jobName = slash == std::string::npos ? path : path.substr(slash + 1);
    return PrintThroughTask(document.Get(), request);
  }
  ISmartPtr<CPrintProvider> provider;
  CApp::Instance()->CreatePrintProvider(provider, document.Get(), nullptr);
  if (!provider) return 1;

  provider->SetPageSelection(pages ? Print::PageSelectionRange : selection.value_or(Print::PageSelectionAll));
  if (pages) {
    const WString text = OS::CSystemTools::Instance()->MultiByteToWide(pages->c_str(), -1, OS::CodePageUtf8);
    provider->SetPageRangeText(text.c_str());
  }
  provider->SetReverseOrder(reverse);
  if (scaling) provider->SetScaling(*scaling);
  provider->SetAutoRotate(!noAutoRotate);
  provider->SetCenter(!noCenter);
  provider->SetPerPagePaper(perPagePaper ? 1 : 0);
  provider->SetPrintMode(static_cast<int32_t>(mode.value_or(0)));
  provider->SetRenderFlags(Graphics::RenderFlagBlend);

  if (preview) {
    // A preview has no print target, but the sheets must still be laid out before they can be
    // counted or drawn.
    provider->Prepare(nullptr, paper, printable, resolution);
    if (*preview > provider->GetSheetCount()) {
      std::fprintf(stderr, "orvane: there is no sheet %u (there are %u)\n", *preview,
                   provider->GetSheetCount());
      ThrowEngineError(ErrorInvalidParam);
    }
    // The sheet index counts from 0 here. The subtraction cannot wrap, because the option parser
    // refuses 0. Adopt takes over the raw pointer that the renderer returns.
    ISmartPtr<Graphics::IBitmapData> bitmap = ISmartPtr<Graphics::IBitmapData>::Adopt(
        provider->RenderPreviewBitmap(*preview - 1, maxWidth, maxHeight));
    if (!bitmap) ThrowEngineError(ErrorInvalidParam);
    if (!WritePreview(*out, bitmap.Get())) {
      std::fprintf(stderr, "orvane: cannot write %s\n", out->c_str());
      return 1;
    }
    std::printf("{\"width\": %u, \"height\": %u}\n", bitmap->GetWidth(), bitmap->GetHeight());
    return 0;
  }

  const WString wide = OS::CSystemTools::Instance()->MultiByteToWide(out->c_str(), -1, OS::CodePageUtf8);
  // An existing file is emptied at this point, before anything is printed, so a later failure does
  // not keep its old content.
  ISmartPtr<IStream> stream(
      OS::CFileSystem::Instance().Open(wide.c_str(), OS::CreateOrTruncate, OS::AccessWrite).Get());
  TComPtr<IUnknown> target = Print::CreateStreamPrintTarget(stream.Get());
  provider->Prepare(target.Get(), paper, printable, resolution);
  // Drops the local reference once the provider has been prepared with the target. The stream
  // itself stays held, as its size is read after printing.
  target.Reset();
  CSheetReporter reporter;
  // The reporter's sheet lines come out during this call, so the summary line below is the last
  // one printed.
  provider->Start(&reporter);
  std::printf("{\"sheets\": %u, \"bytes\": %llu}\n", provider->GetSheetCount(),
              static_cast<unsigned long long>(stream->GetSize()));
  return 0;
}

}  // namespace Sample
}  // namespace TQ
