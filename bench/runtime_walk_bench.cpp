// Walks of the public navigation, form and structure classes against the engine objects they
// forward to, on the files of make_runtime_walk_files.py:
// - form: every field of a 2,000-field form with its name, full name, kind, value and widgets
//   through Document.FormFields (FieldText.Value, FieldChoice.Value, FieldButton.IsChecked and
//   ExportValue per widget, FirstWidget / NextWidget), and the same walk on PDF::CFormFields;
// - tree: the whole outline of a 1,000-page tagged file (titles, destinations: page, fit, zoom and
//   view, through the go-to action where an item has no destination of its own) and its whole
//   structure tree (types, titles, kids, MCIDs, attribute objects with their keys and values,
//   classes resolved through the class map) through Document.Outlines and
//   DocProperties.LogicalStructure, and the same walk on the engine.
// Each walk opens the file first, as a reader would. bench/runtime_walk_compare.sh times each
// route as a process (`--once form-public|form-engine|tree-public|tree-engine FILE`) with
// hyperfine beside qpdf --json and mutool show FILE outline of the same file.
// The files: TQ_RUNTIME_WALK_FILES, else build-rel/runtime-walk-files.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/document/navigation/action_kinds.h"
#include "engine/pdf/document/navigation/actions.h"
#include "engine/pdf/document/navigation/dest.h"
#include "engine/pdf/document/navigation/outline_item.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/structure/log_node.h"
#include "engine/pdf/document/structure/logical_structure.h"
#include "engine/pdf/forms/fields/field_interfaces.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/model/text_string.h"
#include "engine/winrt/pdf/document_impl.h"
#include "engine/winrt/pdf/forms_impl.h"
#include "tq/uwp/pdf/dest.h"
#include "tq/uwp/pdf/doc_properties.h"
#include "tq/uwp/pdf/document.h"
#include "tq/uwp/pdf/field_button.h"
#include "tq/uwp/pdf/field_choice.h"
#include "tq/uwp/pdf/field_text.h"
#include "tq/uwp/pdf/form_fields.h"
#include "tq/uwp/pdf/i_action_go_to.h"
#include "tq/uwp/pdf/i_form_field.h"
#include "tq/uwp/pdf/i_form_node.h"
#include "tq/uwp/pdf/i_log_object.h"
#include "tq/uwp/pdf/ipdf_action.h"
#include "tq/uwp/pdf/log_attributes.h"
#include "tq/uwp/pdf/log_classes.h"
#include "tq/uwp/pdf/log_mcid.h"
#include "tq/uwp/pdf/log_node.h"
#include "tq/uwp/pdf/log_nodes.h"
#include "tq/uwp/pdf/log_reference.h"
#include "tq/uwp/pdf/logical_structure.h"
#include "tq/uwp/pdf/outline_item.h"
#include "tq/uwp/pdf/pdf_actions.h"
#include "tq/uwp/pdf/widget.h"

namespace {

using namespace TQ;
namespace Pub = TQ::UWP::PDF;

// The variable counts only when set and not empty; the fallback is a relative path, so it depends
// on the working directory. With the variable set to "/tmp/w", "form-2000.pdf" becomes
// "/tmp/w/form-2000.pdf".
std::string FileNamed(const char* name) {
  const char* dir = std::getenv("TQ_RUNTIME_WALK_FILES");
  return std::string(dir && *dir ? dir : "build-rel/runtime-walk-files") + "/" + name;
}

// What a walk read, so that neither route can skip a part of it; both routes fill it alike.
struct CWalked {
  uint64_t items = 0;    // fields, or outline items and structure elements
  uint64_t outline = 0;  // outline items
  uint64_t widgets = 0;  // widgets, or kids and attribute values
  // In the tree walks this is a sum of MCID values, not a count: MCIDs 0, 1 and 2 add 3, and an
  // MCID of 0 leaves no trace here.
  uint64_t checked = 0;  // checked widgets, or MCIDs
  double numbers = 0;    // destination and attribute numbers
  size_t textLength = 0;

  // Only lengths are summed, so equal totals show equal amounts of text, not equal characters. The
  // public route uses this overload and the engine route the IStr ones, where a null string adds
  // 0.
  void Text(const Platform::HString& text) { textLength += text.Length(); }
  void Text(IStr* text) { textLength += text ? text->GetView().size() : 0; }
  void Text(const ISmartPtr<IStr>& text) { Text(text.Get()); }
};

// Attribute keys whose values are numbers in the walked file; the others are names or texts.
bool IsNumberKey(std::u16string_view key) {
  // The match is exact and case-sensitive. Both routes ask this one function, so they choose the
  // number getter or the text getter for the same keys.
  return key == u"SpaceAfter" || key == u"SpaceBefore" || key == u"LineHeight";
}

// Each call builds a new engine document and wraps it, so nothing read by an earlier iteration is
// held in this object. The UTF-8 path is widened first because HString is built here from a wide
// string.
Platform::CRuntimePtr<Pub::Document> OpenPublic(const std::string& file) {
  auto doc = Pub::MakeDocument(ISmartPtr<PDF::IDocumentEx>(PDF::CDoc::CreateNew().Get()));
  doc->OpenFile(Platform::HString(PDF::Utf8ToWide(AString(file.c_str())).c_str()));
  return doc;
}

// The engine counterpart of OpenPublic: the same CDoc creation and path conversion without the
// wrapper, so the wrapper is what differs between the two routes' opening.
ISmartPtr<PDF::CDoc> OpenEngine(const std::string& file) {
  ISmartPtr<PDF::CDoc> doc = PDF::CDoc::CreateNew();
  doc->OpenFile(PDF::Utf8ToWide(AString(file.c_str())).c_str(), 0);
  return doc;
}

// ---------------------------------------------------------------------------------------------
// The form

CWalked PublicForm(const std::string& file) {
  auto doc = OpenPublic(file);
  CWalked walked;
  auto form = doc->GetFormFields();
  // The count is read once; the walk only reads the form, so it holds for the whole loop.
  const int32_t count = form->GetCount();
  for (int32_t i = 0; i < count; ++i) {
    Platform::CRuntimePtr<Pub::IFormField> field = form->GetField(i);
    // The names are on IFormNode while type and widgets are on IFormField, hence the cast across
    // interfaces. The result is a plain pointer that relies on field to keep the object alive.
    auto* node = dynamic_cast<Pub::IFormNode*>(field.Get());
    walked.Text(node->GetName());
    walked.Text(node->GetFullName());
    ++walked.items;
    // Text and choice fields add one value each, while a button adds an export value for each of
    // its widgets. Other types fall to the default and add only their names and widgets.
    switch (field->GetFieldType()) {
      case Pub::FieldTypeText:
        walked.Text(Platform::RtAs<Pub::FieldText>(field)->GetValue());
        break;
      case Pub::FieldTypeChoice:
        walked.Text(Platform::RtAs<Pub::FieldChoice>(field)->GetValue());
        break;
      case Pub::FieldTypeButton: {
        auto button = Platform::RtAs<Pub::FieldButton>(field);
        for (int32_t w = 0, n = button->GetWidgetCount(); w < n; ++w) {
          // A button with three widgets, one of them checked, adds 1 to checked here and 3 to
          // widgets in the chain walk below.
          walked.checked += button->IsChecked(w) ? 1 : 0;
          walked.Text(button->GetExportValue(w, false));
        }
        break;
      }
      default:
        break;
    }
    // The chain is followed by handing the current widget back to the field, and a null result
    // ends it. It runs for every field type, so the buttons' widgets are visited a second time.
    for (auto widget = field->GetFirstWidget(); widget; widget = field->GetNextWidget(widget.Get()))
      ++walked.widgets;
  }
  return walked;
}

CWalked EngineForm(const std::string& file) {
  ISmartPtr<PDF::CDoc> doc = OpenEngine(file);
  CWalked walked;
  // A plain pointer, unlike the fields taken from it; it is used only while doc is in scope.
  PDF::CFormFields* form = doc->GetFormFields();
  const uint32_t count = form->GetFieldCount();
  for (uint32_t i = 0; i < count; ++i) {
    ISmartPtr<PDF::IFormField> field = form->GetField(i);
    // GetPartialName is what the public route reads as GetName; the two must stay paired for the
    // text totals to agree.
    walked.Text(field->GetPartialName());
    walked.Text(field->GetFullName());
    ++walked.items;
    switch (field->GetFieldType()) {
      case PDF::FieldKindText:
        walked.Text(dynamic_cast<PDF::IFieldText*>(field.Get())->GetValue());
        break;
      case PDF::FieldKindChoice:
        // The engine's edit text stands against FieldChoice.GetValue of the public route.
        walked.Text(dynamic_cast<PDF::IFieldChoice*>(field.Get())->GetEditText());
        break;
      case PDF::FieldKindButton: {
        auto* button = dynamic_cast<PDF::IFieldButton*>(field.Get());
        for (uint32_t w = 0, n = button->GetWidgetCount(); w < n; ++w) {
          walked.checked += button->IsChecked(w) ? 1 : 0;
          // The second argument is false in both routes; changing it in one only would make them
          // read different things.
          walked.Text(button->GetExportValue(w, false));
        }
        break;
      }
      default:
        break;
    }
    for (ISmartPtr<PDF::IWidget> widget = field->GetFirstWidget(); widget;
         widget = field->GetNextWidget(widget.Get()))
      ++walked.widgets;
  }
  return walked;
}

// ---------------------------------------------------------------------------------------------
// The outline and the structure tree

void PublicDest(Pub::Dest* dest, CWalked& walked) {
  // A null destination adds nothing, which lets callers pass the result of GetDest without a test.
  if (!dest) return;
  // The view is fetched once and its four sides used from the copy. Page 3, fit 1, zoom 0 and a
  // view of 0, 700, 0, 0 add 704 to numbers.
  const Pub::DestView view = dest->GetView();
  walked.numbers += dest->GetPageNumber() + dest->GetFit() + dest->GetZoom() + view.Left + view.Top +
                    view.Right + view.Bottom;
}

// Goes depth first and counts children, not the parent it is given, so the outline root is left
// out. A root with A and D, where A holds B and C, gives 4. Recursion goes as deep as the outline
// is nested.
void PublicOutline(Pub::OutlineItem* parent, CWalked& walked) {
  for (auto item = parent->GetFirstChild(); item; item = parent->GetNextChild(item.Get())) {
    ++walked.items;
    ++walked.outline;
    walked.Text(item->GetTitle());
    // The item's own destination wins; actions are looked at only when it has none, and then only
    // the first one. An action of another kind than go-to adds nothing.
    if (auto dest = item->GetDest()) {
      PublicDest(dest.Get(), walked);
    } else if (auto actions = item->GetActions(); actions && actions->GetCount() > 0) {
      auto action = actions->GetAction(0);
      if (auto* goTo = dynamic_cast<Pub::IActionGoTo*>(action.Get()))
        PublicDest(goTo->GetDest().Get(), walked);
    }
    PublicOutline(item.Get(), walked);
  }
}

void PublicAttributes(Pub::LogAttributes* attributes, CWalked& walked) {
  if (!attributes) return;
  // Keys are numbered within each attribute object, so both indexes are needed. A SpaceAfter of 12
  // adds 10 to textLength for the key, 1 to widgets and 12 to numbers.
  for (int32_t o = 0, objects = attributes->GetObjectCount(); o < objects; ++o) {
    for (int32_t k = 0, keys = attributes->KeyCount(o); k < keys; ++k) {
      const Platform::HString key = attributes->GetKey(o, k);
      walked.Text(key);
      ++walked.widgets;
      if (IsNumberKey(key.View()))
        walked.numbers += attributes->GetNumber(o, key);
      else
        walked.Text(attributes->GetText(o, key));
    }
  }
}

// Declared ahead because PublicKid and PublicKids call each other.
void PublicKids(Pub::ILogObject* kids, Pub::LogClasses* classes, CWalked& walked);

// The kid must not be null. It is counted before its kind is examined, so kinds that the switch
// ignores still add 1 to widgets. The casts are static and rest on GetKind alone, so each case
// must name the class that matches its number.
void PublicKid(Pub::ILogObject* kid, Pub::LogClasses* classes, CWalked& walked) {
  ++walked.widgets;
  switch (kid->GetKind()) {
    case 1: {
      // Kids take precedence over the element's own MCID, which is read only when GetKids gives
      // null. The test for 0 or more keeps a negative value from turning into a huge unsigned
      // number in the sum.
      auto* node = static_cast<Pub::LogNode*>(kid);
      ++walked.items;
      walked.Text(node->GetType());
      walked.Text(node->GetTitle());
      PublicAttributes(node->GetAttributes().Get(), walked);
      // Class attributes are looked up again for every element that names the class: a class used
      // by 100 elements has its attributes counted 100 times. Without a class map only the names
      // are counted.
      for (int32_t c = 0, n = node->GetClassCount(); c < n; ++c) {
        const Platform::HString name = node->GetClass(c);
        walked.Text(name);
        if (classes) PublicAttributes(classes->GetClass(name).Get(), walked);
      }
      // A lone marked-content identifier is the element's MCID, not a kid object.
      if (auto kids = node->GetKids())
        PublicKids(kids.Get(), classes, walked);
      else if (node->GetMCID() >= 0)
        walked.checked += static_cast<uint64_t>(node->GetMCID());
      break;
    }
    case 3:
      walked.checked += static_cast<uint64_t>(static_cast<Pub::LogReference*>(kid)->GetMCID());
      break;
    case 5:
      walked.checked += static_cast<uint64_t>(static_cast<Pub::LogMCID*>(kid)->GetMCID());
      break;
    default:
      break;
  }
}

void PublicKids(Pub::ILogObject* kids, Pub::LogClasses* classes, CWalked& walked) {
  if (!kids) return;
  // Kind 2 is the list; anything else is a lone kid and is handled directly. The list itself is
  // not counted, so a list of three adds 3 to widgets from its entries, plus whatever lies below
  // them.
  if (kids->GetKind() != 2) {
    PublicKid(kids, classes, walked);
    return;
  }
  auto* list = static_cast<Pub::LogNodes*>(kids);
  // Entries go to PublicKid, not back to this function, so an entry that was itself a list would
  // be counted once and not entered.
  for (int32_t i = 0, n = list->GetCount(); i < n; ++i) PublicKid(list->GetAt(i).Get(), classes, walked);
}

CWalked PublicTree(const std::string& file) {
  auto doc = OpenPublic(file);
  CWalked walked;
  // The outline and structure walks add to the same totals: 10 outline items and 40 elements give
  // items 50 and outline 10. A file without an outline skips this part.
  if (auto outlines = doc->GetOutlines()) PublicOutline(outlines.Get(), walked);
  auto structure = doc->GetProperties()->GetLogicalStructure();
  auto classes = structure->GetClassMap();
  PublicKids(structure->GetKids().Get(), classes.Get(), walked);
  return walked;
}

void EngineDest(PDF::CDest* dest, CWalked& walked) {
  if (!dest) return;
  double left = 0, top = 0, right = 0, bottom = 0;
  uint32_t flags = 0;
  // GetParams fills all five variables by reference. The flags are required by the call but left
  // out of the sum, since the public route adds only the four sides of the view.
  dest->GetParams(left, top, right, bottom, flags);
  // Converting the first term makes the whole chain of additions run in double, whatever integer
  // types the page number and fit type have.
  walked.numbers += static_cast<double>(dest->GetPageNumber()) + dest->GetFitType() + dest->GetZoom() + left +
                    top + right + bottom;
}

// Must keep the order of choice used by PublicOutline, own destination first and then the first
// action, or the numbers of the two routes would drift apart.
void EngineOutline(PDF::IOutlineItemEx* parent, CWalked& walked) {
  for (ISmartPtr<PDF::IOutlineItemEx> item = parent->GetFirstChild(); item;
       item = parent->GetNextChild(item.Get())) {
    ++walked.items;
    ++walked.outline;
    walked.Text(item->GetTitle());
    if (ISmartPtr<PDF::CDest> dest = item->GetDest()) {
      EngineDest(dest.Get(), walked);
    } else {
      auto actions = ISmartPtr<PDF::IPDFActions>::Adopt(item->GetActions());
      // The count is tested before GetAt(0), so an empty action list is never indexed.
      if (actions && actions->GetCount() > 0) {
        ISmartPtr<PDF::IPDFAction> action = actions->GetAt(0);
        if (auto* goTo = dynamic_cast<PDF::IActionGoTo*>(action.Get()))
          EngineDest(goTo->GetDest().Get(), walked);
      }
    }
    EngineOutline(item.Get(), walked);
  }
}

void EngineAttributes(PDF::CLogAttributes* attributes, CWalked& walked) {
  if (!attributes) return;
  for (uint32_t o = 0, objects = attributes->GetObjectCount(); o < objects; ++o) {
    for (uint32_t k = 0, keys = attributes->GetCount(o); k < keys; ++k) {
      ISmartPtr<IStr> key = attributes->GetName(o, k);
      walked.Text(key);
      ++walked.widgets;
      // The lookups below take a terminated wide string, which a view does not promise, so the key
      // is copied into a WString. That copy is part of the engine route's measured time.
      const WString name(key->GetView());
      if (IsNumberKey(key->GetView()))
        walked.numbers += attributes->GetNumber(o, name.c_str());
      else
        walked.Text(attributes->GetString(o, name.c_str()));
    }
  }
}

void EngineKids(PDF::ILogObject* kids, PDF::CLogClasses* classes, CWalked& walked);

void EngineKid(PDF::ILogObject* kid, PDF::CLogClasses* classes, CWalked& walked) {
  ++walked.widgets;
  switch (kid->GetLogType()) {
    case PDF::LogElement: {
      // The cast goes down in two steps, through ILogNode to CLogNode, with no check at run time;
      // the LogElement case is what makes it valid.
      auto* node = static_cast<PDF::CLogNode*>(static_cast<PDF::ILogNode*>(kid));
      ++walked.items;
      walked.Text(node->GetType());
      walked.Text(node->GetTitle());
      EngineAttributes(node->GetAttributes().Get(), walked);
      for (uint32_t c = 0, n = node->GetClassCount(); c < n; ++c) {
        ISmartPtr<IStr> name = node->GetClass(c);
        walked.Text(name);
        // The name is tested here because it is dereferenced for the lookup, whereas Text accepts
        // null by itself.
        if (classes && name)
          EngineAttributes(classes->GetClass(WString(name->GetView()).c_str()).Get(), walked);
      }
      if (ISmartPtr<PDF::ILogObject> kids = node->GetKids())
        EngineKids(kids.Get(), classes, walked);
      else if (node->GetMCID() >= 0)
        walked.checked += static_cast<uint64_t>(node->GetMCID());
      break;
    }
    case PDF::LogMarkedContentRef:
      walked.checked += static_cast<uint64_t>(static_cast<PDF::CLogReference*>(kid)->GetMCID());
      break;
    case PDF::LogMarkedContentId:
      walked.checked += static_cast<uint64_t>(static_cast<PDF::CLogMCID*>(kid)->GetMCID());
      break;
    default:
      break;
  }
}

void EngineKids(PDF::ILogObject* kids, PDF::CLogClasses* classes, CWalked& walked) {
  if (!kids) return;
  // LogChildren plays the part of kind 2 in PublicKids: the list is opened without being counted,
  // and its entries go straight to EngineKid.
  if (kids->GetLogType() != PDF::LogChildren) {
    EngineKid(kids, classes, walked);
    return;
  }
  auto* list = static_cast<PDF::CLogNodes*>(kids);
  for (uint32_t i = 0, n = list->GetCount(); i < n; ++i) EngineKid(list->GetAt(i).Get(), classes, walked);
}

CWalked EngineTree(const std::string& file) {
  ISmartPtr<PDF::CDoc> doc = OpenEngine(file);
  CWalked walked;
  if (PDF::COutlineItem* outlines = doc->GetOutlines()) EngineOutline(outlines, walked);
  // The concrete CDocProps is needed to reach the structure. It and the structure are plain
  // pointers, used only while doc is in scope.
  auto* props = static_cast<PDF::CDocProps*>(doc->GetDocProperties());
  PDF::CLogicalStructure* structure = props->GetLogicalStructure();
  EngineKids(structure->GetKids().Get(), structure->GetClasses(), walked);
  return walked;
}

// ---------------------------------------------------------------------------------------------

using WalkFunction = CWalked (*)(const std::string&);

// The walk opens the document itself, so opening is inside the timed loop. The counters are taken
// from the last iteration and not summed: a form of 2,000 fields shows 2,000 items however many
// times it ran.
void Run(benchmark::State& state, WalkFunction walk, const char* name) {
  CWalked walked;
  for (auto _ : state) {
    walked = walk(FileNamed(name));
    benchmark::DoNotOptimize(walked);
  }
  state.counters["items"] = static_cast<double>(walked.items);
  state.counters["parts"] = static_cast<double>(walked.widgets);
}

void BM_FormPublic(benchmark::State& state) { Run(state, PublicForm, "form-2000.pdf"); }
void BM_FormEngine(benchmark::State& state) { Run(state, EngineForm, "form-2000.pdf"); }
void BM_TreePublic(benchmark::State& state) { Run(state, PublicTree, "tagged-outline-1000.pdf"); }
void BM_TreeEngine(benchmark::State& state) { Run(state, EngineTree, "tagged-outline-1000.pdf"); }

// The iteration count is fixed at 10 for all four, so the library does not choose a different
// number of runs for the faster route.
BENCHMARK(BM_FormPublic)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FormEngine)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_TreePublic)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_TreeEngine)->Unit(benchmark::kMillisecond)->Iterations(10);

struct CRoute {
  const char* name;
  WalkFunction walk;
};

// The names accepted on the command line. A new entry here is enough to make a walk available to
// both --once and --print.
constexpr CRoute kRoutes[] = {
    {"form-public", PublicForm},
    {"form-engine", EngineForm},
    {"tree-public", PublicTree},
    {"tree-engine", EngineTree},
};

}  // namespace

int main(int argc, char** argv) {
  // One walk as a process of its own, for hyperfine; `--print` writes what it read, so that the
  // script can check both routes read the same.
  if (argc == 4 && (std::strcmp(argv[1], "--once") == 0 || std::strcmp(argv[1], "--print") == 0)) {
    for (const CRoute& route : kRoutes) {
      if (std::strcmp(argv[2], route.name) != 0) continue;
      const CWalked walked = route.walk(argv[3]);
      // The third character tells the two modes apart: 'p' in "--print", 'o' in "--once".
      if (argv[1][2] == 'p')
        std::printf("items %llu parts %llu checked %llu text %zu numbers %.3f outline %llu\n",
                    static_cast<unsigned long long>(walked.items),
                    static_cast<unsigned long long>(walked.widgets),
                    static_cast<unsigned long long>(walked.checked), walked.textLength, walked.numbers,
                    static_cast<unsigned long long>(walked.outline));
      // Exit status 0 means that at least one item was read and 1 that the walk found none, so an
      // empty walk does not pass for a fast one.
      return walked.items > 0 ? 0 : 1;
    }
    // The mode was recognised but no route has that name; 2 keeps this distinct from an empty
    // walk.
    return 2;
  }
  // Reached for every other command line, including --once with the wrong number of arguments.
  // Initialize takes the library's own flags out of argc and argv.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
