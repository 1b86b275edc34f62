// Reads arbitrary bytes as page content over fixed resources (a standard font, an Identity-H
// font, a Type 3 font, an image, a form and two optional-content groups, one off) and runs one
// content rewrite chosen by the first byte: auto text, the OCR text layer, redaction, layer
// flattening, removal by kind, text replacement, text to outlines, or the content analyser. Engine errors are
// acceptable answers. What the rewrite leaves must parse again, and content whose q/Q and BDC/EMC were
// balanced and which drew no path, q, cm or Do between BT and ET keeps both properties; the OCR text layer,
// entirely written by the rewrite, must have them whatever the input. A rewrite that puts the content inside
// a q ... Q of its own (the OCR layer, keeping only the inside of an area) leaves no Q without its q and no q
// or text object open, whatever the input.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_quad.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/d2d/path_helper.h"
#include "engine/graphics/regions/region_impl.h"
#include "engine/pdf/content/graphics/content_analyzer.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/model/operators.h"
#include "engine/pdf/content/processors/auto_text_updater.h"
#include "engine/pdf/content/processors/content_kind_remover.h"
#include "engine/pdf/content/processors/content_layer_flatter.h"
#include "engine/pdf/content/processors/content_process_state.h"
#include "engine/pdf/content/resources/object_casts.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/content/richcontent/font_vectorizer.h"
#include "engine/pdf/content/text/text_replacer.h"
#include "engine/pdf/content/xobjects/form_xobject.h"
#include "platform/ocr/ocr_engine.h"
#include "tests/pdf/content/content_support.h"
#include "tests/pdf/content/text/text_test_file.h"

using namespace TQ;
using namespace TQ::PDF::Content;

namespace {

// A picture of a word the OCR engine reads, made once: the engine's text goes through the
// rewrite under whatever matrices the input sets.
std::string WordImage() {
  static const std::string image = [] {
    PDF::Test::CTextPage text("BT /F1 20 Tf 4 6 Td (Fuzz) Tj ET", {}, {}, "/MediaBox [0 0 60 30]");
    tq_matrix matrix;
    text.Page()->GetPageMatrix(matrix, 0, 150, 1, 0, 0);
    ISmartPtr<Graphics::IBitmapDataEx> bitmap =
        ISmartPtr<Graphics::IBitmapDataEx>::Adopt(text.Page()->RenderToBitmapWhite(&matrix, 0, 0));
    const uint32_t width = bitmap->GetWidth(), height = bitmap->GetHeight();
    std::string samples(size_t{width} * height, '\0');
    std::vector<uint8_t> row(size_t{width} * 4);
    for (uint32_t y = 0; y < height; ++y) {
      bitmap->ReadBGRA(0, y, width, 1, row.data(), nullptr);
      for (uint32_t x = 0; x < width; ++x) samples[size_t{y} * width + x] = static_cast<char>(row[x * 4 + 1]);
    }
    return "stream:/Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " +
           std::to_string(height) + " /ColorSpace /DeviceGray /BitsPerComponent 8|" + samples;
  }();
  return image;
}

Platform::IOcrEngine* Engine() {
  static std::unique_ptr<Platform::IOcrEngine> engine =
      Platform::CreateOcrEngine({"libtesseract.so.5", "", "eng"});
  return engine.get();
}

// The page over the fixed resources, made for each input: fonts, forms and images keep state on
// their objects. Objects 20 and 21 are the groups the resources' Off and On name.
std::unique_ptr<PDF::Test::CTextPage> MakePage(const std::string& content) {
  const std::string form =
      "stream:/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Matrix [1 0 0 1 10 10] /OC 21 0 R "
      "/Resources << /Font << /F1 6 0 R /F2 7 0 R >> /XObject << /Fm 22 0 R /Im 23 0 R >> >>|"
      "/tqautotext <</pattern <FEFFE001> /align 2>> BDC BT /F2 10 Tf [<00410042>] TJ ET EMC "
      "q 20 0 0 10 0 0 cm /Im Do Q /Fm Do";
  return std::make_unique<PDF::Test::CTextPage>(
      content, "/Fm 22 0 R /Im 23 0 R",
      std::vector<std::string>{"<< /Type /OCG /Name (Off) >>", "<< /Type /OCG /Name (On) >>", form,
                               WordImage()},
      "", "[0.001 0 0 0.001 0 0]", "/OCProperties << /OCGs [20 0 R 21 0 R] /D << /OFF [20 0 R] >> >>");
}

struct Shape {
  // Text objects well formed (BT and ET paired, text shown inside them), with no path, q, cm or
  // Do between BT and ET.
  bool textRule = true;
  bool balanced = true;  // q/Q and BDC/EMC
  // No Q without its q, and the content ends outside any q and text object: what a rewrite that
  // puts the whole content inside a q ... Q of its own leaves, whatever the input.
  bool closed = true;
};

Shape Inspect(tq_array<IOperator*>* operators) {
  Shape shape;
  bool inText = false;
  // A path begun and not yet painted: a BT then opens text inside the path object, which the
  // rule forbids as well.
  bool pathOpen = false;
  int64_t saves = 0, marks = 0;
  for (uint32_t i = 0; i < operators->Count(); ++i) {
    const int32_t id = (*operators)[i]->GetType();
    switch (id) {
      case OpId_m:
      case OpId_l:
      case OpId_c:
      case OpId_v:
      case OpId_y:
      case OpId_h:
      case OpId_re:
      case OpId_W:
      case OpId_W_a:
        pathOpen = true;
        break;
      case OpId_S:
      case OpId_s:
      case OpId_f:
      case OpId_F:
      case OpId_f_a:
      case OpId_B:
      case OpId_B_a:
      case OpId_b:
      case OpId_b_a:
      case OpId_n:
        pathOpen = false;
        break;
      default:
        break;
    }
    switch (id) {
      case OpId_BT:
        // Text objects do not nest, and none opens inside a path object.
        if (pathOpen || inText) shape.textRule = false;
        inText = true;
        break;
      case OpId_ET:
        if (!inText) shape.textRule = false;
        inText = false;
        break;
      case OpId_Tj:
      case OpId_TJ:
      case OpId_q_1:
      case OpId_q_2:
        // Text shown outside a text object leaves its rewriters to guess where one is.
        if (!inText) shape.textRule = false;
        break;
      case OpId_q:
        ++saves;
        break;
      case OpId_Q:
        // An extra Q is ignored by every reader.
        if (saves > 0) {
          --saves;
        } else {
          shape.closed = false;
        }
        break;
      case OpId_BDC:
      case OpId_BMC:
        ++marks;
        break;
      case OpId_EMC:
        if (--marks < 0) shape.balanced = false;
        break;
      default:
        break;
    }
    if (inText) {
      switch (id) {
        case OpId_m:
        case OpId_l:
        case OpId_c:
        case OpId_v:
        case OpId_y:
        case OpId_h:
        case OpId_re:
        case OpId_S:
        case OpId_s:
        case OpId_f:
        case OpId_F:
        case OpId_f_a:
        case OpId_B:
        case OpId_B_a:
        case OpId_b:
        case OpId_b_a:
        case OpId_n:
        case OpId_q:
        case OpId_Q:
        case OpId_cm:
        case OpId_Do:
          shape.textRule = false;
          break;
        default:
          break;
      }
    }
  }
  if (saves != 0 || marks != 0) shape.balanced = false;
  if (saves != 0 || inText) shape.closed = false;
  return shape;
}

[[noreturn]] void Fail(const char* what, const char* processor) {
  std::fprintf(stderr, "%s: %s\n", processor, what);
  std::abort();
}

// The content written out and read back, as its readers would.
Shape Reparse(CContentStream* content, PDF::IDictionary* resources, const char* processor) {
  ISmartPtr<IStream> out;
  content->Write(out);
  out->Rewind();
  std::string bytes(out->GetSize(), '\0');
  if (!bytes.empty()) out->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
  ISmartPtr<CContentStream> again;
  try {
    again = Test::ParseContent(bytes, resources);
  } catch (const IException&) {
    Fail("the rewritten content does not parse", processor);
  }
  return Inspect(again->GetOperators());
}

void CheckLayer(PDF::IResources* resources, const char* processor) {
  PDF::IDictionary* xobjects = resources->GetCategory(PDF::ResourceXObject);
  for (uint32_t i = 0; xobjects && i < xobjects->GetCount(); ++i) {
    const AString& key = xobjects->GetEntryAt(i)->first;
    if (key == "Fm" || key == "Im") continue;
    auto* form = dynamic_cast<PDF::CXOForm*>(PDF::GetXObject(PDF::AsStream(xobjects->GetResolved(key))));
    if (!form) continue;
    auto* content = static_cast<CContentStream*>(form->GetContentStream());
    const Shape shape = Reparse(content, form->GetDictionary()->GetDictionary("Resources"), processor);
    if (!shape.textRule || !shape.balanced)
      Fail("the text layer breaks the BT...ET rule or balance", processor);
  }
}

using Rewrite = bool (*)(PDF::Test::CTextPage& page, CContentStream* content, PDF::IResources* resources,
                         uint8_t selector);

bool AutoText(PDF::Test::CTextPage& page, CContentStream* content, PDF::IResources* resources, uint8_t) {
  CAutoTextUpdater updater(page.Dom().GetDocProps(), 0);
  return updater.UpdateAutoTextBlocks(content, resources);
}

bool Ocr(PDF::Test::CTextPage& page, CContentStream*, PDF::IResources*, uint8_t) {
  if (!Engine()) return false;
  return page.Page()->AddOcrText(Engine());
}

bool Redact(PDF::Test::CTextPage&, CContentStream* content, PDF::IResources* resources, uint8_t selector) {
  ISmartPtr<Graphics::CRegion> region = ISmartPtr<Graphics::CRegion>::Adopt(new Graphics::CRegion);
  region->Add(tq_quad{{{50, 150}, {150, 150}, {50, 50}, {150, 50}}});
  CContentProcessState state;
  InitContentRemovalState(state, region.Get());
  state.inverted = (selector & 0x80) != 0;
  bool changed = false;
  try {
    changed = ProcessContentOperators(state, *content, resources, false);
  } catch (...) {
    DestroyContentProcessState(state);
    throw;
  }
  DestroyContentProcessState(state);
  return changed;
}

bool FlattenLayers(PDF::Test::CTextPage&, CContentStream* content, PDF::IResources* resources,
                   uint8_t selector) {
  CContentLayerFlatter flatter(nullptr, (selector & 0x80) != 0, true);
  return flatter.Run(content, resources, false);
}

bool RemoveKinds(PDF::Test::CTextPage& page, CContentStream* content, PDF::IResources* resources,
                 uint8_t selector) {
  static const uint32_t kKinds[] = {0x80, 0x40, 0x30, 0x01, 0x08, 0x100, 0xF0, 0x200, 0x400, 0x7FF};
  tq_rect box{0, 0, 0, 0};
  page.Page()->GetPageBox(box);
  CContentKindRemover remover(kKinds[(selector >> 4) % (sizeof(kKinds) / sizeof(kKinds[0]))], box);
  return remover.ProcessContentStream(content, resources, false, nullptr);
}

bool ReplaceText(PDF::Test::CTextPage& page, CContentStream* content, PDF::IResources* resources,
                 uint8_t selector) {
  tq_matrix matrix;
  page.Page()->GetPageMatrix(matrix, 0, 72, 1, 0, 0);
  CTextReplacer replacer(0x1000500, (selector & 0x80) ? kReplaceAllowSubstitute : 0, u"\u20ac\u03b1 new",
                         &page.Dom());
  return replacer.Run(selector & 3, (selector & 3) + ((selector >> 4) & 7), content, resources, matrix);
}

bool Outlines(PDF::Test::CTextPage&, CContentStream* content, PDF::IResources* resources, uint8_t selector) {
  ISmartPtr<OutlineConversion> conversion =
      MakeRef<OutlineConversion>(nullptr, 0x7FFF, (selector & 0x80) != 0);
  const bool changed = ConvertContentTextToOutlines(*conversion, content, resources);
  CFontRemover::Run(*conversion);
  return changed;
}

// The analyser changes nothing; its box must be finite.
bool Analyse(PDF::Test::CTextPage& page, CContentStream* content, PDF::IResources* resources,
             uint8_t selector) {
  auto analyser = MakeRef<PDF::CAnalizeState>(resources, 0x7FF & (0x101u * selector));
  tq_rect box{0, 0, 0, 0};
  page.Page()->GetPageBox(box);
  analyser->Analyze(content, box);
  tq_rect found{0, 0, 0, 0};
  if (analyser->GetBBox(found) && !(std::isfinite(found.x) && std::isfinite(found.y) &&
                                    std::isfinite(found.width) && std::isfinite(found.height)))
    Fail("the content box is not finite", "analyse");
  return false;
}

struct Processor {
  const char* name;
  Rewrite run;
  // Whether a change puts the whole content inside a q ... Q (for redaction, when keeping only
  // the inside of the area: the selector's high bit).
  bool (*wraps)(uint8_t selector);
};

bool Never(uint8_t) { return false; }
bool Always(uint8_t) { return true; }
bool WhenInverted(uint8_t selector) { return (selector & 0x80) != 0; }

const Processor kProcessors[] = {
    {"autotext", &AutoText, &Never},    {"ocr", &Ocr, &Always},
    {"redact", &Redact, &WhenInverted}, {"flatten", &FlattenLayers, &Never},
    {"remove", &RemoveKinds, &Never},   {"replace-text", &ReplaceText, &Never},
    {"outline", &Outlines, &Never},     {"analyse", &Analyse, &Never},
};

}  // namespace

// The recogniser's worker threads wait busily for each other; one thread keeps a fuzzing run
// (single-threaded itself) fast on a loaded machine.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("OMP_THREAD_LIMIT", "1", 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 18)) return 0;
  // The low bits of the first byte choose the processor (its seeds start with 0 to 7), the
  // others its options.
  const Processor& processor = kProcessors[(data[0] & 7) % (sizeof(kProcessors) / sizeof(kProcessors[0]))];
  std::unique_ptr<PDF::Test::CTextPage> page;
  try {
    page = MakePage(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  } catch (const IException&) {
    return 0;
  }
  PDF::IResources* resources = page->Page()->GetResources(false, false);
  auto* content = static_cast<CContentStream*>(page->Page()->GetContentStream());
  if (!content || !resources) return 0;
  const Shape before = Inspect(content->GetOperators());
  bool changed = false;
  try {
    changed = processor.run(*page, content, resources, data[0]);
  } catch (const IException&) {
    return 0;
  }
  const Shape after = Reparse(content, resources->GetDictionary(), processor.name);
  if (before.textRule && !after.textRule)
    Fail("a path, q, cm or Do now lies between BT and ET", processor.name);
  if (before.balanced && !after.balanced) Fail("q/Q or BDC/EMC are no longer balanced", processor.name);
  if (changed && processor.wraps(data[0]) && !after.closed)
    Fail("the wrapped content leaves a Q without its q, a q or a text object open", processor.name);
  CheckLayer(resources, processor.name);
  return 0;
}
