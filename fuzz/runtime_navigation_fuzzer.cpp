// Loads arbitrary bytes through the public PDF document class and walks the navigation and
// interaction surface: the outline (bounded in depth and breadth) with each item's destination
// and actions, the named destinations, the article threads and their beads, the action chains of
// the document, its pages and annotations with what each action kind hands out, the form fields
// with their values, widgets and actions, the layers, and the logical structure tree (bounded).
// Any failure the boundary reports as an HRESULT is an acceptable answer; a crash, hang,
// sanitizer report or unbounded memory is not.

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "engine/pdf/objects/dom/doc.h"
#include "engine/winrt/pdf/document_impl.h"
#include "fuzz/runtime_fuzz_support.h"
#include "tq/uwp/pdf/action_go_to_doc_part.h"
#include "tq/uwp/pdf/action_go_to_thread.h"
#include "tq/uwp/pdf/action_go_to_uri.h"
#include "tq/uwp/pdf/action_hide.h"
#include "tq/uwp/pdf/action_j_script.h"
#include "tq/uwp/pdf/action_layer_state.h"
#include "tq/uwp/pdf/action_reset_form.h"
#include "tq/uwp/pdf/action_submit_form.h"
#include "tq/uwp/pdf/annots.h"
#include "tq/uwp/pdf/article.h"
#include "tq/uwp/pdf/article_page.h"
#include "tq/uwp/pdf/articles.h"
#include "tq/uwp/pdf/dest.h"
#include "tq/uwp/pdf/doc_part.h"
#include "tq/uwp/pdf/doc_properties.h"
#include "tq/uwp/pdf/field_button.h"
#include "tq/uwp/pdf/field_choice.h"
#include "tq/uwp/pdf/field_text.h"
#include "tq/uwp/pdf/fields_list.h"
#include "tq/uwp/pdf/form_fields.h"
#include "tq/uwp/pdf/i_action_go_to.h"
#include "tq/uwp/pdf/i_annot.h"
#include "tq/uwp/pdf/i_form_field.h"
#include "tq/uwp/pdf/i_form_node.h"
#include "tq/uwp/pdf/i_layer.h"
#include "tq/uwp/pdf/i_log_object.h"
#include "tq/uwp/pdf/ipdf_action.h"
#include "tq/uwp/pdf/layers.h"
#include "tq/uwp/pdf/log_node.h"
#include "tq/uwp/pdf/log_nodes.h"
#include "tq/uwp/pdf/logical_structure.h"
#include "tq/uwp/pdf/named_dests.h"
#include "tq/uwp/pdf/named_layer.h"
#include "tq/uwp/pdf/outline_item.h"
#include "tq/uwp/pdf/page.h"
#include "tq/uwp/pdf/pages.h"
#include "tq/uwp/pdf/pdf_actions.h"
#include "tq/uwp/pdf/widget.h"

using namespace TQ;
using FuzzSupport::StreamOf;
using FuzzSupport::Try;
namespace PDFRt = UWP::PDF;

namespace {

// The bounds of the walk: enough to reach every kind of object a small input can hold, and a
// total so that wide and deep trees together stay cheap.
constexpr int32_t kMaxPages = 8;
// Applies to each list separately. The form walk doubles it and visits up to 32 fields.
constexpr int32_t kMaxItems = 16;
// Both recursive walks start at depth 0 and turn back above 12, so they enter at most 13 levels.
constexpr int kMaxDepth = 12;
// The total for one tree. The outline and the structure tree each get a budget of their own, so a
// large outline can't starve the structure walk.
constexpr int kMaxVisits = 512;

// Fixes the shared budget at kMaxVisits. The recursive walks take it by reference, so all branches
// draw on one counter; a copy would give each branch a fresh allowance.
struct CBudget : FuzzSupport::CBudget {
  CBudget() : FuzzSupport::CBudget(kMaxVisits) {}
};

// Accepts null, so callers can pass the result of a getter straight in. Each member has its own
// Try, so a destination whose page can't be resolved still has its fit, zoom and view read.
void WalkDest(PDFRt::Dest* dest) {
  if (!dest) return;
  Try([&] { dest->GetPage(); });
  Try([&] { dest->GetPageNumber(); });
  Try([&] { dest->GetPageString(); });
  Try([&] { dest->GetFit(); });
  Try([&] { dest->GetZoom(); });
  Try([&] { dest->GetView(); });
  Try([&] {
    auto element = dest->GetStructElement();
    if (element) element->GetKind();
  });
}

void WalkLayer(PDFRt::ILayer* layer) {
  if (!layer) return;
  Try([&] { layer->GetVisible(); });
  Try([&] {
    // Other kinds of layer only have their visibility read. The three named getters share a Try,
    // so a failing name skips the intent and the lock state.
    if (auto* named = dynamic_cast<PDFRt::NamedLayer*>(layer)) {
      named->GetName();
      named->GetIntent();
      named->GetLocked();
    }
  });
}

// One action and what its kind hands out of other families.
void WalkAction(PDFRt::IPDFAction* action) {
  // Null is accepted here, so an absent open action or an empty slot in a chain needs no check by
  // the caller.
  if (!action) return;
  Try([&] { action->GetType(); });
  Try([&] {
    // The kind is found by casting, not from GetType. The casts are independent tests rather than
    // an else chain, so an action that matches several interfaces is walked as each of them, and a
    // failure in one leaves the others to run.
    if (auto* go = dynamic_cast<PDFRt::IActionGoTo*>(action)) {
      Try([&] { go->GetNamedDest(); });
      Try([&] { WalkDest(go->GetDest().Get()); });
    }
  });
  Try([&] {
    if (auto* thread = dynamic_cast<PDFRt::ActionGoToThread*>(action)) {
      auto bead = thread->GetBead();
      if (bead) bead->GetRect();
    }
  });
  Try([&] {
    if (auto* part = dynamic_cast<PDFRt::ActionGoToDocPart*>(action)) {
      auto node = part->GetDocPart();
      if (node) node->GetChildCount();
    }
  });
  Try([&] {
    if (auto* uri = dynamic_cast<PDFRt::ActionGoToURI*>(action)) uri->GetURI();
  });
  Try([&] {
    if (auto* script = dynamic_cast<PDFRt::ActionJScript*>(action)) script->GetScript();
  });
  Try([&] {
    if (auto* hide = dynamic_cast<PDFRt::ActionHide*>(action)) {
      const int32_t count = hide->GetTargetCount();
      for (int32_t i = 0; i < count && i < kMaxItems; ++i) Try([&] { hide->GetTargetName(i); });
    }
  });
  // Shared by the reset and submit actions. A failing count goes to the Try around the caller,
  // while a failing field costs only that field.
  auto walkFields = [](Platform::CRuntimePtr<PDFRt::FieldsList> fields) {
    if (!fields) return;
    const int32_t count = fields->GetCount();
    for (int32_t i = 0; i < count && i < kMaxItems; ++i) Try([&] { fields->GetAt(i); });
  };
  Try([&] {
    if (auto* reset = dynamic_cast<PDFRt::ActionResetForm*>(action)) walkFields(reset->GetFields());
  });
  Try([&] {
    if (auto* submit = dynamic_cast<PDFRt::ActionSubmitForm*>(action)) walkFields(submit->GetFields());
  });
  Try([&] {
    if (auto* layers = dynamic_cast<PDFRt::ActionLayerState*>(action)) {
      const int32_t count = layers->GetLayerCount();
      for (int32_t i = 0; i < count && i < kMaxItems; ++i) {
        Try([&] {
          auto layer = layers->GetLayer(i);
          WalkLayer(layer.Get());
          // WalkLayer copes with null by itself, but the state is looked up by the layer, so it is
          // asked for only when there is one.
          if (layer) layers->GetLayerState(layer.Get());
        });
      }
    }
  });
}

// GetCount is not guarded here, so each caller wraps this call in its own Try. The actions are
// walked as a flat list, with no recursion from one action into another.
void WalkActions(Platform::CRuntimePtr<PDFRt::PDFActions> actions) {
  if (!actions) return;
  const int32_t count = actions->GetCount();
  for (int32_t i = 0; i < count && i < kMaxItems; ++i) Try([&] { WalkAction(actions->GetAction(i).Get()); });
}

// Reads the children of the item, not the item itself, so the root's own title is never requested.
// Walking the siblings and descending are both bounded, because links taken from the input may
// form a cycle.
void WalkOutline(PDFRt::OutlineItem* item, int depth, CBudget& budget) {
  if (!item || depth > kMaxDepth) return;
  int32_t breadth = 0;
  // Take comes last in the condition, so a visit is spent only when a child exists and the breadth
  // cap still has room. With 20 children, 16 are visited and 16 visits spent.
  for (auto child = item->GetFirstChild(); child && breadth < kMaxItems && budget.Take(); ++breadth) {
    Try([&] { child->GetTitle(); });
    Try([&] { child->GetDestName(); });
    Try([&] { WalkDest(child->GetDest().Get()); });
    Try([&] { WalkActions(child->GetActions()); });
    // The Try confines a failure below this child to its subtree. A child that leads back to an
    // ancestor stops at the depth cap or when the budget runs out.
    Try([&] { WalkOutline(child.Get(), depth + 1, budget); });
    // The parent supplies the next sibling from the current one. If this throws, the rest of this
    // sibling list is dropped, and the level above carries on with its next item.
    child = item->GetNextChild(child.Get());
  }
}

void WalkNavigation(PDFRt::Document* doc) {
  CBudget budget;
  Try([&] { WalkOutline(doc->GetOutlines().Get(), 0, budget); });
  Try([&] {
    auto dests = doc->GetNamedDests();
    const int32_t count = dests->GetCount();
    for (int32_t i = 0; i < count && i < kMaxItems; ++i) {
      // Resolves each destination by its name rather than its index, so the name lookup is
      // exercised as well. A name without a destination gives WalkDest a null if the lookup
      // returns one.
      Try([&] { WalkDest(dests->GetDest(dests->GetName(i)).Get()); });
    }
  });
  Try([&] {
    auto articles = doc->GetArticles();
    const int32_t count = articles->GetCount();
    for (int32_t i = 0; i < count && i < kMaxItems; ++i) {
      Try([&] {
        auto article = articles->GetArticle(i);
        const int32_t beads = article->GetBeadCount();
        for (int32_t b = 0; b < beads && b < kMaxItems; ++b) {
          Try([&] {
            auto bead = article->GetBead(b);
            bead->GetRect();
            bead->GetPage();
          });
        }
      });
    }
  });
  Try([&] {
    auto props = doc->GetProperties();
    Try([&] { WalkAction(props->GetOpenAction().Get()); });
    Try([&] { WalkDest(props->GetOpenDest().Get()); });
    // Visits the six single-bit values 0x1, 0x2, 0x4, 0x8, 0x10 and 0x20; the next doubling, 0x40,
    // ends the loop. WalkPages and WalkField pass higher bits to pages, annotations and fields.
    for (int32_t trigger = 0x1; trigger <= 0x20; trigger <<= 1)
      Try([&] { WalkActions(props->GetActions(trigger)); });
  });
}

void WalkPages(PDFRt::Document* doc) {
  Try([&] {
    auto pages = doc->GetPages();
    const int32_t count = pages->GetCount();
    for (int32_t i = 0; i < count && i < kMaxPages; ++i) {
      Try([&] {
        auto page = pages->GetPage(i);
        Try([&] { WalkActions(page->GetActions(0x40)); });
        Try([&] { WalkActions(page->GetActions(0x80)); });
        // Follows the page's actions, which have their own Trys, so their failure doesn't prevent
        // this. A failure here ends only this page.
        auto annots = page->GetAnnots();
        const int32_t items = annots->GetCount();
        for (int32_t a = 0; a < items && a < kMaxItems; ++a) {
          Try([&] {
            auto annot = annots->GetAt(a);
            if (!annot) return;
            Try([&] { WalkLayer(annot->GetOptionalContent().Get()); });
            Try([&] { WalkActions(annot->GetActions(0x1000)); });
            Try([&] { WalkActions(annot->GetActions(0x4000)); });
          });
        }
      });
    }
  });
}

// The type-specific parts are chosen by cast, so a field of another kind still has its common
// members, widgets and actions walked.
void WalkField(PDFRt::IFormField* field) {
  if (!field) return;
  Try([&] { field->GetFieldType(); });
  Try([&] { field->GetAlternateName(); });
  Try([&] { field->GetReadOnly(); });
  Try([&] {
    if (auto* text = dynamic_cast<PDFRt::FieldText*>(field)) {
      text->GetValue();
      text->GetMaxLen();
    }
  });
  Try([&] {
    if (auto* choice = dynamic_cast<PDFRt::FieldChoice*>(field)) {
      // Shares a Try with the option loop, so a value that throws also skips the options, whereas
      // a failing option costs only itself.
      choice->GetValue();
      const int32_t count = choice->GetOptionCount();
      for (int32_t i = 0; i < count && i < kMaxItems; ++i) Try([&] { choice->GetOption(i, true); });
    }
  });
  Try([&] {
    if (auto* button = dynamic_cast<PDFRt::FieldButton*>(field)) {
      const int32_t count = button->GetWidgetCount();
      for (int32_t i = 0; i < count && i < kMaxItems; ++i) Try([&] { button->IsChecked(i); });
    }
  });
  Try([&] {
    // Widgets come as a chain without a count, so this counter ends a chain that loops. A failing
    // step to the next widget ends the chain, but the field's actions are still walked.
    int32_t widgets = 0;
    for (auto widget = field->GetFirstWidget(); widget && widgets < kMaxItems; ++widgets) {
      Try([&] { widget->GetPage(false); });
      widget = field->GetNextWidget(widget.Get());
    }
  });
  for (int32_t trigger : {0x100, 0x200, 0x400, 0x800})
    Try([&] { WalkActions(field->GetActions(trigger, false)); });
}

void WalkForm(PDFRt::Document* doc) {
  Try([&] {
    auto form = doc->GetFormFields();
    const int32_t count = form->GetCount();
    for (int32_t i = 0; i < count && i < kMaxItems * 2; ++i) Try([&] { WalkField(form->GetField(i).Get()); });
  });
}

void WalkLayers(PDFRt::Document* doc) {
  Try([&] {
    auto layers = doc->GetLayers();
    const int32_t count = layers->GetCount();
    for (int32_t i = 0; i < count && i < kMaxItems; ++i) Try([&] { WalkLayer(layers->GetLayer(i).Get()); });
  });
}

// Takes either a single object or a list of them. A visit is spent on entry and another for each
// non-null kid, so a list of three kids without kids of their own costs four. A null argument
// returns before anything is spent.
void WalkStructure(PDFRt::ILogObject* kids, int depth, CBudget& budget) {
  if (!kids || depth > kMaxDepth || !budget.Take()) return;
  auto visit = [&](PDFRt::ILogObject* kid) {
    if (!kid || !budget.Take()) return;
    // The static_cast below checks nothing at run time, so only kind 1 may pass. Any other kid has
    // already cost a visit and is dropped, including a list nested directly in a list.
    if (kid->GetKind() != 1) return;
    auto* node = static_cast<PDFRt::LogNode*>(kid);
    Try([&] { node->GetType(); });
    Try([&] { node->GetTitle(); });
    Try([&] { node->GetMCID(); });
    Try([&] { node->GetClassCount(); });
    Try([&] { WalkStructure(node->GetKids().Get(), depth + 1, budget); });
  };
  // Anything but kind 2 is handled as a lone kid. This test must stay ahead of the cast to
  // LogNodes, which relies on it.
  if (kids->GetKind() != 2) {
    visit(kids);
    return;
  }
  auto* list = static_cast<PDFRt::LogNodes*>(kids);
  const int32_t count = list->GetCount();
  for (int32_t i = 0; i < count && i < kMaxItems; ++i) Try([&] { visit(list->GetAt(i).Get()); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Inputs of up to 4 MiB inclusive are taken.
  if (size > (4u << 20)) return 0;
  auto doc = PDFRt::MakeDocument(ISmartPtr<PDF::IDocumentEx>(PDF::CDoc::CreateNew().Get()));
  bool loaded = false;
  Try([&] {
    doc->Load(StreamOf(data, size).Get());
    loaded = true;
  });
  // The walks below run only on a document whose Load returned without throwing.
  if (!loaded) return 0;
  WalkNavigation(doc.Get());
  WalkPages(doc.Get());
  WalkForm(doc.Get());
  WalkLayers(doc.Get());
  Try([&] {
    // A new budget, independent of the one the outline used. If any step of the chained getters
    // throws, the structure walk is skipped and the document is still closed.
    CBudget budget;
    WalkStructure(doc->GetProperties()->GetLogicalStructure()->GetKids().Get(), 0, budget);
  });
  // Comes after the walks, which keep the objects they fetch in locals and so hold none of them by
  // this point.
  doc->CloseDocument();
  return 0;
}
