/*
 * Runs a chain of page operations over one document and saves the result. RunEdit first turns the
 * whole command line into a list of IEditOp objects by looking each option up in a table of Parse
 * functions. It then opens the input, calls Apply on the objects in order and saves once at the
 * end, so an operation works on the document as the ones before it left it. Operations that take a
 * page span share ForEachPage, which checks the span against the file and turns 1-based page
 * numbers into the page tree's 0-based ones.
 */
#include "samples/edit_command.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/content/xobjects/xobject_interfaces.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/text_string.h"
#include "samples/arguments.h"
#include "samples/edit_thumbnails.h"
#include "samples/security_options.h"

namespace TQ {
namespace Sample {

namespace {

constexpr int kUsageError = 2;
constexpr int kEngineError = 1;

// The pages an operation names: N, A-B, or "all".
struct PageSpan {
  uint32_t first = 0, last = 0;  // 1-based; last 0 means the last page
};

// Gives {3, 3} for "3", {2, 5} for "2-5" and {1, 0} for "all"; page 0 and a reversed range such as
// "5-2" give nullopt. A range ending in 0 fails the `last < first` test as well, so typed numbers
// cannot produce the "last page" marker.
std::optional<PageSpan> ParsePages(const char* text) {
  if (std::strcmp(text, "all") == 0) return PageSpan{1, 0};
  const char* dash = std::strchr(text, '-');
  if (!dash) {
    const std::optional<uint32_t> n = ParseNumber(text);
    if (!n || *n == 0) return std::nullopt;
    return PageSpan{*n, *n};
  }
  const std::string a(text, dash);
  const std::optional<uint32_t> first = ParseNumber(a.c_str());
  const std::optional<uint32_t> last = ParseNumber(dash + 1);
  if (!first || !last || *first == 0 || *last < *first) return std::nullopt;
  return PageSpan{*first, *last};
}

std::optional<double> ParseReal(const char* text) {
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  // `end == text` means that no number was found at all, and a character left at `end` means
  // trailing text, so both "" and "1.5x" are refused.
  if (end == text || *end) return std::nullopt;
  return value;
}

// One operation; Apply raises engine errors, which end the command with status 1.
class IEditOp {
 public:
  // RunEdit owns the operations through pointers to this base, so deleting them needs the virtual
  // destructor.
  virtual ~IEditOp() = default;
  virtual void Apply(PDF::CDoc& doc) = 0;
};

// Parses the operation's arguments from args[0] on (args[0] is the option itself); sets `used`
// to how many it took. Null for wrong usage.
using ParseEditOp = std::unique_ptr<IEditOp> (*)(char** args, int available, int& used);

// Calls `apply` for every page of the span, 0-based.
template <class F>
void ForEachPage(PDF::CDoc& doc, const PageSpan& span, F&& apply) {
  PDF::CPages* tree = doc.GetDom().GetDocProps()->GetPageTree();
  const uint32_t count = tree->GetCount();
  const uint32_t last = span.last == 0 ? count : span.last;
  // Both ends are checked before the first page is touched. For 2-9 in a five-page file `last` is
  // 9, above 5, and the message names page 9. In a file without pages even "all" ends here,
  // because `first` is 1 and `count` is 0.
  if (span.first > count || last > count) {
    std::fprintf(stderr, "orvane: the file has no page %u (it has %u)\n",
                 span.first > count ? span.first : last, count);
    ThrowEngineError(ErrorOutOfRange);
  }
  for (uint32_t number = span.first; number <= last; ++number) {
    ISmartPtr<PDF::IPageEx> page = tree->GetPage(number - 1);
    apply(page.Get());
  }
}

// --place PAGES SRC [--underlay] [--fit]: SRC is FILE.pdf:N (that page as a form) or an image
// file; with --fit a source larger than the page is scaled down to fit it.
class CPlaceOp final : public IEditOp {
 public:
  CPlaceOp(PageSpan pages, std::string source, bool underlay, bool fit)
      : m_pages(pages), m_source(std::move(source)), m_underlay(underlay), m_fit(fit) {}

  void Apply(PDF::CDoc& doc) override {
    ISmartPtr<IRefObject> xobject;
    // Declared outside the branch so that the source document stays open until the placing below
    // has finished.
    ISmartPtr<PDF::CDoc> sourceDoc;
    // The last colon is used, so a path may hold others: "C:\a.pdf:3" splits into "C:\a.pdf" and
    // 3. When no number above 0 follows the last colon, the whole string is taken as the path of
    // an image file.
    const size_t colon = m_source.rfind(':');
    std::optional<uint32_t> number;
    if (colon != std::string::npos) number = ParseNumber(m_source.c_str() + colon + 1);
    if (number && *number > 0) {
      sourceDoc = OpenProtectedFile(m_source.substr(0, colon).c_str());
      PDF::CPages* tree = sourceDoc->GetDom().GetDocProps()->GetPageTree();
      if (*number > tree->GetCount()) {
        std::fprintf(stderr, "orvane: %s has no page %u\n", m_source.substr(0, colon).c_str(), *number);
        ThrowEngineError(ErrorOutOfRange);
      }
      ISmartPtr<PDF::IPageEx> page = tree->GetPage(*number - 1);
      // The source page is converted once, for the document being edited, and the same object is
      // then placed on each page of the span.
      xobject = ISmartPtr<IRefObject>::Adopt(page->ToFormXObject(&doc));
    } else {
      std::ifstream in(m_source, std::ios::binary);
      if (!in) {
        std::fprintf(stderr, "orvane: cannot read %s\n", m_source.c_str());
        ThrowEngineError(ErrorInvalidParam);
      }
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      ISmartPtr<CMemoryStream> data = CMemoryStream::Create();
      if (!bytes.empty()) data->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
      // Writing leaves the stream's position at its end, so it has to go back to the start before
      // the image is read from it.
      data->Rewind();
      xobject = doc.GetDom().GetDocProps()->CreateImageFromStream(data.Get());
    }
    const tq_matrix identity(1, 0, 0, 1, 0, 0);
    const int32_t mode = m_fit ? 1 | PDF::kPlaceFit : 1;
    ForEachPage(doc, m_pages, [&](PDF::IPageEx* page) {
      page->PlaceXObjectCore(xobject.Get(), identity, m_underlay, mode);
    });
  }

  static std::unique_ptr<IEditOp> Parse(char** args, int available, int& used) {
    // `available` counts the option itself, so 3 stands for --place and its two operands. The
    // Parse functions below count the same way.
    if (available < 3) return nullptr;
    const std::optional<PageSpan> pages = ParsePages(args[1]);
    if (!pages) return nullptr;
    bool underlay = false, fit = false;
    used = 3;
    // Takes the flags in either order and stops at the first argument that is not a new flag. With
    // "--place 1 a.pdf:2 --fit --redact", `used` ends at 4 and --redact is left for RunEdit. A
    // repeated --fit also stops the loop; RunEdit then finds no such operation in its table and
    // reports wrong usage.
    for (; used < available; ++used) {
      if (std::strcmp(args[used], "--underlay") == 0 && !underlay) {
        underlay = true;
      } else if (std::strcmp(args[used], "--fit") == 0 && !fit) {
        fit = true;
      } else {
        break;
      }
    }
    return std::make_unique<CPlaceOp>(*pages, args[2], underlay, fit);
  }

 private:
  PageSpan m_pages;
  std::string m_source;
  bool m_underlay;
  bool m_fit;
};

// --scale PAGES FX FY: the content scaled about the page centre, annotations following.
class CScaleOp final : public IEditOp {
 public:
  CScaleOp(PageSpan pages, double fx, double fy) : m_pages(pages), m_fx(fx), m_fy(fy) {}
  void Apply(PDF::CDoc& doc) override {
    ForEachPage(doc, m_pages, [&](PDF::IPageEx* page) { page->ScaleContent(true, m_fx, m_fy); });
  }
  static std::unique_ptr<IEditOp> Parse(char** args, int available, int& used) {
    if (available < 4) return nullptr;
    const std::optional<PageSpan> pages = ParsePages(args[1]);
    const std::optional<double> fx = ParseReal(args[2]), fy = ParseReal(args[3]);
    if (!pages || !fx || !fy) return nullptr;
    used = 4;
    return std::make_unique<CScaleOp>(*pages, *fx, *fy);
  }

 private:
  PageSpan m_pages;
  double m_fx, m_fy;
};

// --rotate-content PAGES DEG: the content turned counter-clockwise about the page centre,
// annotations following.
class CRotateOp final : public IEditOp {
 public:
  CRotateOp(PageSpan pages, int32_t angle) : m_pages(pages), m_angle(angle) {}
  void Apply(PDF::CDoc& doc) override {
    ForEachPage(doc, m_pages, [&](PDF::IPageEx* page) { page->RotateContent(m_angle, true); });
  }
  static std::unique_ptr<IEditOp> Parse(char** args, int available, int& used) {
    if (available < 3) return nullptr;
    const std::optional<PageSpan> pages = ParsePages(args[1]);
    const std::optional<double> angle = ParseReal(args[2]);
    // Whole degrees only, from -3600 to 3600. The checks also turn away NaN, which is unequal to
    // itself, and infinity, so the cast to int32_t below stays in range.
    if (!pages || !angle || *angle != std::floor(*angle) || std::fabs(*angle) > 3600) return nullptr;
    used = 3;
    return std::make_unique<CRotateOp>(*pages, static_cast<int32_t>(*angle));
  }

 private:
  PageSpan m_pages;
  int32_t m_angle;
};

// --thumbnails W H: every page gets a thumbnail of at most W by H pixels; below 10 removes them.
class CThumbnailsOp final : public IEditOp {
 public:
  CThumbnailsOp(uint32_t width, uint32_t height) : m_width(width), m_height(height) {}

  void Apply(PDF::CDoc& doc) override {
    // AddThumbnails reports failures by its return value; raising it here makes RunEdit stop
    // before the save, even if only one page failed.
    if (const int32_t error = AddThumbnails(doc.GetDom(), m_width, m_height)) ThrowEngineError(error);
  }

  static std::unique_ptr<IEditOp> Parse(char** args, int available, int& used) {
    if (available < 3) return nullptr;
    const std::optional<uint32_t> width = ParseNumber(args[1]), height = ParseNumber(args[2]);
    if (!width || !height) return nullptr;
    used = 3;
    return std::make_unique<CThumbnailsOp>(*width, *height);
  }

 private:
  uint32_t m_width, m_height;
};

// --redact: every redaction annotation of every page applied, its overlay drawn.
class CRedactOp final : public IEditOp {
 public:
  void Apply(PDF::CDoc& doc) override {
    // The span {1, 0} is the one "all" parses to, since this operation takes no page operand.
    ForEachPage(doc, PageSpan{1, 0}, [](PDF::IPageEx* page) { page->ApplyRedaction(nullptr); });
  }
  static std::unique_ptr<IEditOp> Parse(char**, int, int& used) {
    used = 1;
    return std::make_unique<CRedactOp>();
  }
};

// --remove-image PAGES NAME: the page's uses of the image XObject of that resource name go.
class CRemoveImageOp final : public IEditOp {
 public:
  CRemoveImageOp(PageSpan pages, std::string name) : m_pages(pages), m_name(std::move(name)) {}
  void Apply(PDF::CDoc& doc) override {
    const WString name = PDF::Utf8ToWide(AString(m_name));
    bool removed = false;
    // RemoveImage must stay on the left of ||. The other way round, the first page that had the
    // image would make `removed` true and the call would be skipped on the pages after it.
    ForEachPage(doc, m_pages, [&](PDF::IPageEx* page) { removed = page->RemoveImage(name.c_str()) || removed; });
    // Pages of the span without the image are fine as long as one had it; only a name found on
    // none of them is an error.
    if (!removed) {
      std::fprintf(stderr, "orvane: no page draws an image named %s\n", m_name.c_str());
      ThrowEngineError(ErrorInvalidParam);
    }
  }
  static std::unique_ptr<IEditOp> Parse(char** args, int available, int& used) {
    if (available < 3) return nullptr;
    const std::optional<PageSpan> pages = ParsePages(args[1]);
    if (!pages || !*args[2]) return nullptr;
    used = 3;
    return std::make_unique<CRemoveImageOp>(*pages, args[2]);
  }

 private:
  PageSpan m_pages;
  std::string m_name;
};

// Ties an option's text to the function that parses its operands. A new operation needs its class
// and a line in the table below; RunEdit itself stays as it is.
struct EditOpEntry {
  const char* option;
  ParseEditOp parse;
};

// One line per operation.
const EditOpEntry kEditOps[] = {
    {"--place", &CPlaceOp::Parse},
    {"--scale", &CScaleOp::Parse},
    {"--rotate-content", &CRotateOp::Parse},
    {"--thumbnails", &CThumbnailsOp::Parse},
    {"--redact", &CRedactOp::Parse},
    {"--remove-image", &CRemoveImageOp::Parse},
};

}  // namespace

int RunEdit(int argc, char** argv) {
  // argv[2] is the input, argv[3] the output, and the operations start at argv[4], so a call with
  // at least one operation has five entries.
  if (argc < 5) return kUsageError;
  std::vector<std::unique_ptr<IEditOp>> ops;
  // Each Parse reports how far it read, and `i` moves on by that much: "--scale 1-3 0.5 0.5
  // --redact" goes from 4 to 8 and then to 9. All operations are parsed before the input is
  // opened, so wrong usage in the last one costs no work on the document.
  for (int i = 4; i < argc;) {
    ParseEditOp parse = nullptr;
    for (const EditOpEntry& entry : kEditOps)
      if (std::strcmp(argv[i], entry.option) == 0) parse = entry.parse;
    if (!parse) return kUsageError;
    int used = 0;
    std::unique_ptr<IEditOp> op = parse(argv + i, argc - i, used);
    // A count of 0 would leave `i` where it is and repeat the same option forever.
    if (!op || used <= 0) return kUsageError;
    ops.push_back(std::move(op));
    i += used;
  }
  ISmartPtr<PDF::CDoc> doc = OpenProtectedFile(argv[2]);
  for (const std::unique_ptr<IEditOp>& op : ops) {
    // Only Apply is covered by this handler; an exception from opening or saving goes on to the
    // caller. Returning from the handler skips SaveFile, so a failed operation leaves the output
    // unwritten, along with the changes of the operations before it.
    try {
      op->Apply(*doc);
    } catch (const IException& e) {
      std::fprintf(stderr, "orvane: %s\n", EngineErrorText(e.GetCode()));
      return kEngineError;
    }
  }
  const WString path = PDF::Utf8ToWide(AString(argv[3]));
  doc->SaveFile(path.c_str());
  return 0;
}

}  // namespace Sample
}  // namespace TQ
