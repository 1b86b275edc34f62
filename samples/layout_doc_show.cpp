/*
 * Opens a layout package and prints what it holds as JSON: a line per page, then one line with
 * title, provider type, bookmarks, outline and layers. With --render it also draws a span of pages
 * and writes them as PNG files. RunLayoutDocShow reads the package into memory and sets the source
 * document before the layout is loaded, then hands the layout to the printing helpers. Those build
 * JSON by hand, so text goes through Json and coordinates through Number. PrintLayoutPage offers
 * the page line to other commands.
 */
#include "samples/layout_doc_show.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/text_buffer.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/layout/layout_document.h"
#include "engine/layout/layout_layer.h"
#include "engine/layout/layout_page.h"
#include "engine/layout/navigation.h"
#include "engine/layout/package.h"
#include "engine/layout/placeholder.h"
#include "engine/layout/providers/provider.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/document/pages/render_bitmap.h"
#include "engine/pdf/objects/model/text_string.h"
#include "samples/arguments.h"
#include "samples/png_writer.h"

namespace TQ {
namespace Sample {

namespace {

constexpr int kUsageError = 2;

// Repairs what JSON wouldn't accept: ".5" becomes "0.5", "-.5" becomes "-0.5" and empty text
// becomes "0".
std::string Number(double value) {
  CTextBuffer text;
  text.AppendNumber(value, false);
  std::string out;
  for (const char16_t* c = text.GetText(); *c; ++c) out += static_cast<char>(*c);
  if (out.empty() || out[0] == '.') out.insert(0, "0");
  if (out.size() > 1 && out[0] == '-' && out[1] == '.') out.insert(1, "0");
  return out;
}

std::string Json(const WString& text) {
  const AString utf8 = PDF::WideToUtf8(text);
  std::string out = "\"";
  for (unsigned char c : utf8) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// The index counts from 0 and is printed from 1. The target of a link is looked up for external
// links as well, but there the URI is printed in its place.
void PrintPage(Layout::CLayoutDocument* layout, uint32_t index) {
  Layout::CPage* page = layout->GetPageAt(index);
  std::string line = "{\"page\": " + std::to_string(index + 1) + ", \"width\": " + Number(page->GetWidth()) +
                     ", \"height\": " + Number(page->GetHeight()) + ", \"placeholders\": [";
  for (uint32_t i = 0; i < page->GetPlaceholderCount(); ++i) {
    Layout::IPlaceholderEx* placeholder = page->GetPlaceholder(i);
    const tq_rect r = placeholder->GetRect();
    const tq_matrix m = placeholder->GetMatrix();
    line += std::string(i ? ", " : "") + "{\"pg\": " + std::to_string(placeholder->GetPageIndex()) +
            ", \"rc\": [" + Number(r.x) + ", " + Number(r.y) + ", " + Number(r.width) + ", " +
            Number(r.height) + "], \"mx\": [" + Number(m.a) + ", " + Number(m.b) + ", " + Number(m.c) + ", " +
            Number(m.d) + ", " + Number(m.e) + ", " + Number(m.f) +
            "], \"ref\": " + (placeholder->IsReference() ? "true" : "false") + "}";
  }
  line += "], \"links\": [";
  bool first = true;
  for (auto& link : page->GetLinks()) {
    const tq_rect r = link->GetRect();
    tq_point point;
    const int32_t target = link->GetTarget(point);
    line += std::string(first ? "" : ", ") + "{\"rc\": [" + Number(r.x) + ", " + Number(r.y) + ", " +
            Number(r.width) + ", " + Number(r.height) + "], ";
    if (link->GetKind() == Layout::LinkKindExternal)
      line += "\"uri\": " + Json(link->GetURI()) + "}";
    else
      line += "\"pg\": " + std::to_string(target) + ", \"dst\": [" + Number(point.x) + ", " +
              Number(point.y) + "]}";
    first = false;
  }
  std::printf("%s]}\n", line.c_str());
}

// Uses its own stack, so a deep outline can't exhaust the call stack. An item is visited twice:
// opening writes its title and target, closing ends its list of children. For A with target 1 and
// a child B with target 2 the text is [["A", 1, [["B", 2, []]]]]. The root must not be null.
std::string Outline(Layout::COutlineItem* root) {
  // Items as [title, page or uri, children], walked without recursion.
  std::string out;
  struct Step {
    Layout::COutlineItem* item;
    bool close;
  };
  std::vector<Step> stack;
  std::vector<Layout::COutlineItem*> children;
  auto push = [&](Layout::COutlineItem* parent) {
    children.clear();
    for (Layout::COutlineItem* c = parent->GetFirstChild().Get(); c; c = c->GetNextSibling())
      children.push_back(c);
    // Pushed in reverse so that the first child is popped first and the output keeps document
    // order.
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back({*it, false});
  };
  out += "[";
  stack.push_back({root, true});
  push(root);
  bool needComma = false;
  while (!stack.empty()) {
    Step step = stack.back();
    stack.pop_back();
    if (step.close) {
      out += "]";
      needComma = true;
      // The root has no title entry of its own, so it closes just the list.
      if (step.item != root) out += "]";
      continue;
    }
    if (needComma) out += ", ";
    out += "[" + Json(step.item->GetTitle()) + ", ";
    Layout::CLink* link = step.item->GetLink();
    if (!link) {
      out += "null";
    } else if (link->GetKind() == Layout::LinkKindExternal) {
      out += Json(link->GetURI());
    } else {
      tq_point point;
      out += std::to_string(link->GetTarget(point));
    }
    out += ", [";
    // The next thing written is the first child or the closing bracket, and neither takes a comma.
    needComma = false;
    stack.push_back({step.item, true});
    push(step.item);
  }
  return out;
}

std::string Layers(Layout::CLayoutLayer* root) {
  std::string out = "[";
  bool first = true;
  std::vector<std::pair<Layout::CLayoutLayer*, std::string>> stack;
  // A null root gives an empty list. Inserting at the front leaves the first layer at the back,
  // where it's popped first.
  for (Layout::CLayoutLayer* l = root ? root->GetFirstChildLayer() : nullptr; l; l = l->GetNextSibling())
    stack.insert(stack.begin(), {l, ""});
  while (!stack.empty()) {
    auto [layer, path] = stack.back();
    stack.pop_back();
    const WString name = layer->GetNameText();
    // Paths start with a slash and grow by one name per level, so layer B inside A reads "/A/B".
    const std::string full = path + "/" + std::string(PDF::WideToUtf8(name).c_str());
    out += std::string(first ? "" : ", ") + "{\"path\": " + Json(PDF::Utf8ToWide(AString(full.c_str()))) +
           ", \"on\": " + (layer->IsOn() ? "true" : "false") +
           ", \"bound\": " + (layer->GetGroup() ? "true" : "false") + "}";
    first = false;
    std::vector<std::pair<Layout::CLayoutLayer*, std::string>> children;
    for (Layout::CLayoutLayer* c = layer->GetFirstChildLayer(); c; c = c->GetNextSibling())
      children.push_back({c, full});
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
  }
  return out + "]";
}

std::string ReadWhole(const char* path) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) ThrowEngineError(ErrorPathNotFound);
  std::string bytes;
  char buffer[65536];
  // Reads until fread returns 0, so the size needn't be known beforehand.
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, n);
  std::fclose(file);
  return bytes;
}

// The pattern isn't used as a printf format: the first %d is replaced as plain text, so "p%d.png"
// gives "p3.png" for page 3. Without %d the pattern is the path for each page, and a later page
// overwrites an earlier one.
std::string PagePath(const std::string& pattern, uint32_t page) {
  const size_t at = pattern.find("%d");
  if (at == std::string::npos) return pattern;
  return pattern.substr(0, at) + std::to_string(page) + pattern.substr(at + 2);
}

}  // namespace

void PrintLayoutPage(Layout::CLayoutDocument* layout, uint32_t index) { PrintPage(layout, index); }

int RunLayoutDocShow(int argc, char** argv) {
  if (argc < 4) return kUsageError;
  const char* packagePath = argv[3];
  std::string pages, output;
  uint32_t dpi = 96, steps = 0;
  // Options come strictly in pairs with a value, which is why i moves by two.
  for (int i = 4; i < argc; i += 2) {
    const char* option = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (!value) return kUsageError;
    if (std::strcmp(option, "--render") == 0) {
      pages = value;
    } else if (std::strcmp(option, "-r") == 0) {
      const auto parsed = ParseNumber(value);
      if (!parsed || *parsed == 0 || *parsed > 1200) return kUsageError;
      dpi = *parsed;
    } else if (std::strcmp(option, "-o") == 0) {
      output = value;
    } else if (std::strcmp(option, "--steps") == 0) {
      const auto parsed = ParseNumber(value);
      if (!parsed || *parsed > 30) return kUsageError;
      steps = *parsed;
    } else {
      return kUsageError;
    }
  }
  uint32_t first = 0, last = 0;
  // Rendering needs an output pattern and a valid span; -o without --render is accepted and has no
  // effect.
  if (!pages.empty() && (output.empty() || !ParsePageSpan(pages, first, last))) return kUsageError;

  const std::string bytes = ReadWhole(packagePath);
  ISmartPtr<IStream> stream(CMemoryStream::Create());
  stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  // Writing moved the position to the end, and Open has to read from the start.
  stream->Rewind();
  auto layout = MakeRef<Layout::CLayoutDocument>();
  auto package = ISmartPtr<Layout::IPackage>::Adopt(layout->CreatePackage());
  package->Open(stream.Get());
  ISmartPtr<IBaseDocument> source = package->LoadSource();
  if (source) layout->SetSource(source.Get());
  if (package->HasLayout()) package->LoadLayout();
  ISmartPtr<Layout::IProvider> provider = ISmartPtr<Layout::IProvider>::Adopt(package->LoadProvider());

  for (uint32_t i = 0; i < layout->GetPageCount(); ++i) PrintPage(layout.Get(), i);
  std::string bookmarks = "[";
  for (auto& [name, bookmark] : layout->GetBookmarks()) {
    const tq_rect r = bookmark->GetRect();
    bookmarks += std::string(bookmarks.size() > 1 ? ", " : "") + "{\"name\": " + Json(name) +
                 ", \"pg\": " + std::to_string(bookmark->GetPage()) + ", \"dst\": [" + Number(r.x) + ", " +
                 Number(r.y) + ", " + Number(r.width) + ", " + Number(r.height) + "]}";
  }
  ISmartPtr<IStr> title = package->GetTitle();
  std::printf("{\"title\": %s, \"provider\": %d, \"bookmarks\": %s], \"outline\": %s, \"layers\": %s}\n",
              title ? Json(WString(title->GetText())).c_str() : "null", package->GetProviderType(),
              bookmarks.c_str(), Outline(layout->GetOutline().Get()).c_str(),
              Layers(layout->GetRootLayer()).c_str());
  std::fflush(stdout);

  if (pages.empty()) return 0;
  // Cuts the span to the document: 3 to 99 in a 10-page layout becomes 3 to 10, while a span
  // starting past the end is an error.
  last = std::min(last, layout->GetPageCount());
  if (first > layout->GetPageCount()) ThrowEngineError(ErrorOutOfRange);
  auto view = ISmartPtr<Viewer::IViewableDocument>::Adopt(layout->CreateViewable());
  for (uint32_t number = first; number <= last; ++number) {
    Layout::CPage* page = layout->GetPageAt(number - 1);
    tq_matrix matrix;
    view->GetPageMatrix(number - 1, matrix, 0, dpi, 1, 0, 0);
    // The transformed page rectangle tells the bitmap size. The requested dpi is already in the
    // matrix, so the bitmap itself stays at 96 dpi and isn't scaled a second time.
    tq_rect box{0, 0, page->GetWidth(), page->GetHeight()};
    matrix.TransformRect(box);
    uint32_t width = 0, height = 0;
    PDF::BitmapExtent(box, width, height);
    ISmartPtr<Graphics::CD2DBitmapContext> context =
        OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(width, height, 96.0, 96.0, false);
    context->BeginDraw();
    context->Clear(PDF::OpaqueWhite(), true, 1.0);
    context->EndDraw();
    context->SetQualityLevel(steps ? static_cast<int32_t>(steps) : 0);
    // Counts DrawPage as the first step and adds one per RenderStep call. If DrawPage and one
    // RenderStep report more to do and the next doesn't, the loop ends with 3.
    uint32_t count = 1;
    for (bool more = view->DrawPage(number - 1, context.Get(), matrix, 0, 0); more;
         more = context->RenderStep(false))
      ++count;
    if (steps) std::printf("{\"page\": %u, \"steps\": %u}\n", number, count);
    auto bitmap = ISmartPtr<Graphics::IBitmapDataEx>::Adopt(PDF::TakeRenderedBitmap(context.Get(), 255, 0));
    if (!bitmap) ThrowEngineError(ErrorInvalidUse);
    std::vector<uint8_t> rgb;
    for (uint32_t y = 0; y < bitmap->GetHeight(); ++y) {
      const uint8_t* row = bitmap->GetRow(static_cast<int32_t>(y));
      // Copies width * 3 bytes of the row, which leaves padding out and packs the pixels tightly
      // for the PNG writer.
      rgb.insert(rgb.end(), row, row + size_t{bitmap->GetWidth()} * 3);
    }
    bitmap->GetRow(-1);
    const std::string path = PagePath(output, number);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) ThrowEngineError(ErrorAccessDenied);
    const bool written = WriteRgbPng(file, rgb.data(), bitmap->GetWidth(), bitmap->GetHeight());
    // Closes before looking at the write result, so the handle is released on failure too.
    if (std::fclose(file) != 0 || !written) ThrowEngineError(ErrorOutOfSpace);
  }
  return 0;
}

}  // namespace Sample
}  // namespace TQ
