// The script document object, its glue text and the field, layer and annotation objects it hands
// out.

#include "engine/winrt/js/script_doc_impl.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/pdf/document/walk_guard.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/forms/form_tree.h"
#include "engine/pdf/objects/dom/document.h"
#include "engine/winrt/js/js_tools_impl.h"
#include "engine/winrt/js/script_projection.h"
#include "engine/winrt/pdf/document_impl.h"
#include "engine/winrt/wrap/engine_handle.h"
#include "platform/rt/box.h"
#include "tq/uwp/pdf/annots.h"
#include "tq/uwp/pdf/field_button.h"
#include "tq/uwp/pdf/field_choice.h"
#include "tq/uwp/pdf/field_text.h"
#include "tq/uwp/pdf/fields_list.h"
#include "tq/uwp/pdf/form_data.h"
#include "tq/uwp/pdf/form_fields.h"
#include "tq/uwp/pdf/form_group_node.h"
#include "tq/uwp/pdf/i_form_field.h"
#include "tq/uwp/pdf/i_markup_annot.h"
#include "tq/uwp/pdf/layers.h"
#include "tq/uwp/pdf/named_layer.h"
#include "tq/uwp/pdf/pages.h"

namespace TQ::UWP::JS::Impl {

namespace Pdf = ::TQ::UWP::PDF;
using Platform::Box;
using Platform::CRuntimePtr;
using Platform::HString;
using Platform::IRuntimeObject;

namespace {

// The engine object behind a node of the form, which tells two wrappers of one node apart from
// two nodes.
const void* IdentityOf(Pdf::IFormNode* node) {
  // A node that is no engine wrapper, or has no handle, raises ErrorInvalidParam: without an
  // identity the field cache would have no key to file it under.
  auto* wrapper = dynamic_cast<IEngineWrapper*>(node);
  IEngineHandle* handle = wrapper ? wrapper->GetEngineHandle() : nullptr;
  if (!handle) ThrowEngineError(ErrorInvalidParam);
  return handle->GetEngineIdentity();
}

// A cross-cast from the field interface to the node interface. A null field, or one that is no
// node, comes out null, and Cached passes null on.
CRuntimePtr<Pdf::IFormNode> NodeOf(const CRuntimePtr<Pdf::IFormField>& field) {
  return CRuntimePtr<Pdf::IFormNode>(dynamic_cast<Pdf::IFormNode*>(field.Get()));
}

// An argument that stands for a flag: left out gives `missing`; numbers count as true unless zero,
// texts unless empty, objects always.
bool FlagOf(IRuntimeObject* value, bool missing) {
  // The kinds are tried in turn, so a text is judged by its length and not by its content: "0" and
  // "false" both count as true. An object is what remains when no kind fits.
  if (!value) return missing;
  bool b = false;
  int32_t i = 0;
  double d = 0;
  HString text;
  if (Platform::Unbox(value, b)) return b;
  if (Platform::Unbox(value, i)) return i != 0;
  // NaN differs from zero, so it needs its own test to count as false.
  if (Platform::Unbox(value, d)) return d != 0 && !std::isnan(d);
  if (Platform::Unbox(value, text)) return !text.IsEmpty();
  return true;
}

// A text argument: null when left out; another kind of value is the wrong type.
HString TextArgument(IRuntimeObject* value) {
  HString text;
  if (value && !Platform::Unbox(value, text)) Platform::ThrowRuntimeError(kInvalidCast);
  return text;
}

// The names of an array of texts; null when left out.
std::vector<HString> TextsOf(IRuntimeObject* value) {
  std::vector<HString> names;
  // A value left out and an empty array both give an empty list; a caller that must tell them
  // apart tests the argument itself, as resetForm does.
  if (!value) return names;
  ScriptArray items;
  if (!Platform::Unbox(value, items)) Platform::ThrowRuntimeError(kInvalidCast);
  // A null item becomes a null text and keeps its place; an item of another kind ends the whole
  // call with the invalid cast.
  for (const auto& item : items) names.push_back(TextArgument(item.Get()));
  return names;
}

// One comparison covers both ends: -1 turns into 4294967295 and fails against any count, and a
// count of 0 lets no index through. The count itself must not be negative.
bool Below(int32_t index, int32_t count) {
  return static_cast<uint32_t>(index) < static_cast<uint32_t>(count);
}

CRuntimePtr<IRuntimeObject> AsObject(IRuntimeObject* object) { return CRuntimePtr<IRuntimeObject>(object); }

}  // namespace

// The document object keeps both pointers weakly, so the caller must hold the document for as long
// as scripts are to use it. Without an owner, submitForm has nobody to ask and refuses.
CRuntimePtr<PDF::Doc> MakeScriptDoc(Pdf::Document* document, JSDoc* owner) {
  if (!document) ThrowEngineError(ErrorInvalidParam);
  return PDF::Doc::FromImpl(std::make_unique<CDoc>(document, owner));
}

// For an object named "d", numPages becomes a getter that returns d.numPages, and getAnnot becomes
// "this.getAnnot = function(a0, a1) { return d.getAnnot(a0, a1); };". The name goes in unescaped,
// so it must be a valid script name, and the text must run where "this" is the global object.
std::u16string GlueText(std::u16string_view objectName) {
  enum Form { ReadWrite, ReadOnly, Method };
  struct Piece {
    const char16_t* name;
    Form form;
    int arguments;
  };
  // The argument counts have to match the parameters of the methods in CDoc, as with the 23 of
  // submitForm, a0 to a22. The wrapper passes on exactly that many: arguments beyond the count are
  // dropped, and ones the script left out arrive as undefined.
  static const Piece kPieces[] = {
      {u"calculate", ReadWrite, 0},  {u"documentFileName", ReadOnly, 0},
      {u"numFields", ReadOnly, 0},   {u"numPages", ReadOnly, 0},
      {u"pageNum", ReadWrite, 0},    {u"delay", ReadWrite, 0},
      {u"calculateNow", Method, 0},  {u"getField", Method, 1},
      {u"getOCGs", Method, 1},       {u"resetForm", Method, 1},
      {u"submitForm", Method, 23},   {u"print", Method, 9},
      {u"saveAs", Method, 5},        {u"mailDoc", Method, 6},
      {u"syncAnnotScan", Method, 0}, {u"getAnnot", Method, 2},
      {u"getAnnots", Method, 4},     {u"addAnnot", Method, 1},
      {u"addField", Method, 4},      {u"getNthFieldName", Method, 1},
  };
  const std::u16string n(objectName);
  std::u16string text;
  for (const Piece& p : kPieces) {
    const std::u16string name = p.name;
    if (p.form == ReadWrite) {
      text += u"Object.defineProperty(this, '" + name + u"', { get: function() { return " + n + u"." + name +
              u"; }, set: function(val) { " + n + u"." + name + u" = val; }});\n";
    } else if (p.form == ReadOnly) {
      // With no setter, a script's assignment to the property never reaches the document object.
      text += u"Object.defineProperty(this, '" + name + u"', { get: function() { return " + n + u"." + name +
              u"; } });\n";
    } else {
      std::u16string list;
      for (int i = 0; i < p.arguments; ++i) {
        if (i) list += u", ";
        list += u"a";
        // std::to_string gives ASCII digits, so widening them one by one yields valid UTF-16: 12
        // makes the parameter a12.
        for (char c : std::to_string(i)) list += static_cast<char16_t>(c);
      }
      text += u"this." + name + u" = function(" + list + u") { return " + n + u"." + name + u"(" + list +
              u"); };\n";
    }
  }
  return text;
}

// ---------------------------------------------------------------------------------------------
// Field

Pdf::IFormNode* CField::Node() const {
  // Two ways to be cut off are tested. Detach has cleared the node of a cached field; a field made
  // for a single widget is not in the cache, so for it the weak document reference is what tells.
  // The pointer returned is borrowed from m_node.
  if (!m_node || !m_document.Resolve()) ThrowEngineError(ErrorInvalidUse);
  return m_node.Get();
}

Platform::ReceiveArray<float> CField::GetRect() const {
  // Called only for its check, so that a field whose document has gone raises instead of answering
  // null.
  Node();
  return Platform::ReceiveArray<float>();
}

void CField::PutRect(Platform::PassArray<float>) { Node(); }

HString CField::Getvalue() const {
  Pdf::IFormNode* node = Node();
  // The runtime class of the node decides how the value is read. Buttons, signatures and groups
  // match neither cast and give a null text without an error.
  auto* object = dynamic_cast<IRuntimeObject*>(node);
  if (auto* text = Platform::RtCast<Pdf::FieldText>(object)) return text->GetValue();
  if (auto* choice = Platform::RtCast<Pdf::FieldChoice>(object)) return choice->GetValue();
  return HString();
}

void CField::Putvalue(const HString& value) {
  Pdf::IFormNode* node = Node();
  auto* object = dynamic_cast<IRuntimeObject*>(node);
  if (auto* text = Platform::RtCast<Pdf::FieldText>(object)) {
    text->PutValue(value);
  } else if (auto* choice = Platform::RtCast<Pdf::FieldChoice>(object)) {
    choice->PutValue(value);
  } else {
    // Raised before the widget loop, so a node that takes no value has none of its appearances
    // rebuilt.
    ThrowEngineError(ErrorInvalidParam);
  }
  // What a script sets is what readers of the page show.
  auto* field = dynamic_cast<Pdf::IFormField*>(node);
  // One field can stand in several places of the document, so the chain is followed to its null
  // end and each widget is redrawn with the new value.
  for (CRuntimePtr<Pdf::Widget> widget = field->GetFirstWidget(); widget;
       widget = field->GetNextWidget(widget.Get()))
    widget->UpdateAppearance(false);
}

// A script may keep the field object longer than the document lives. With the node gone, Node()
// raises for it from here on; there is no way to attach it again.
void CField::Detach() noexcept {
  m_widget = nullptr;
  m_node = nullptr;
}

// ---------------------------------------------------------------------------------------------
// OCG

bool COCG::Getstate() const {
  if (!m_layer) ThrowEngineError(ErrorInvalidUse);
  return m_layer->GetVisible();
}

void COCG::Putstate(bool value) {
  if (!m_layer) ThrowEngineError(ErrorInvalidUse);
  // Reading works on the common layer interface, but switching needs a named layer; another kind
  // of layer raises ErrorInvalidParam. The layers getOCGs hands out are all named ones.
  auto* layer = Platform::RtCast<Pdf::NamedLayer>(dynamic_cast<IRuntimeObject*>(m_layer.Get()));
  if (!layer) ThrowEngineError(ErrorInvalidParam);
  layer->SetVisible(value);
}

// ---------------------------------------------------------------------------------------------
// Doc

CDoc::CDoc(Pdf::Document* document, JSDoc* owner) : m_document(document), m_owner(owner) {}

// Field objects still held by scripts are detached too, so cached fields do not outlive the
// document object in working order.
CDoc::~CDoc() { DropCache(); }

void CDoc::DropCache() noexcept {
  // The name entries hold references to the same field objects, so both maps have to be emptied.
  m_byName.clear();
  std::map<const void*, CRuntimePtr<PDF::Field>> gone;
  // The entries move to a local map first, so m_fields is already empty should letting go of a
  // node lead back to this object.
  gone.swap(m_fields);
  for (auto& entry : gone) entry.second->GetImplementation()->Detach();
}

// Gives a counted reference, which keeps the document alive for the rest of the caller's work. The
// loss of the document is noticed only here, on the next call that needs it, and that is when the
// cached fields are detached.
CRuntimePtr<Pdf::Document> CDoc::Document() {
  CRuntimePtr<Pdf::Document> document = m_document.Resolve();
  if (!document) {
    DropCache();
    ThrowEngineError(ErrorInvalidUse);
  }
  return document;
}

// One field object per engine node: getField, resetForm and addField come through here, so a
// script that reaches a node by different ways gets the same object. Entries stay until DropCache
// empties the whole map.
CRuntimePtr<PDF::Field> CDoc::Cached(CRuntimePtr<Pdf::IFormNode> node) {
  if (!node) return nullptr;
  // Taken before the node is moved into the new field, after which it could no longer be asked.
  const void* identity = IdentityOf(node.Get());
  auto found = m_fields.find(identity);
  if (found != m_fields.end()) return found->second;
  CRuntimePtr<PDF::Field> field =
      PDF::Field::FromImpl(std::make_unique<CField>(std::move(node), nullptr, m_document));
  m_fields.emplace(identity, field);
  return field;
}

bool CDoc::Getcalculate() { return Document()->GetFormFields()->GetDelay(); }

void CDoc::Putcalculate(bool value) { Document()->GetFormFields()->PutDelay(value); }

int32_t CDoc::GetnumFields() { return Document()->GetFormFields()->GetCount(); }

int32_t CDoc::GetnumPages() { return Document()->GetPages()->GetCount(); }

void CDoc::calculateNow() { Document()->GetFormFields()->Calculate(); }

// The field still has the name it was found by while its dictionary and those above it are the
// same, with the same "T" bytes, and it keeps its place in the form's list.
bool CDoc::StillNamed(const CNamedField& known, ::TQ::PDF::CFormFields* form) const {
  const tq_vector<::TQ::PDF::IDictionary*>& list = form->GetFieldDictionaries();
  // The remembered pointers may be stale, so they are compared before they are used. The first is
  // read only after the form's own list has shown it at the same index; each one above only after
  // the level below has named it as its "Parent".
  if (known.index >= list.size() || list[known.index] != known.chain.front().first) return false;
  for (size_t k = 0; k < known.chain.size(); ++k) {
    auto* node = const_cast<::TQ::PDF::IDictionary*>(known.chain[k].first);
    ::TQ::PDF::IString* partial = node->GetString("T");
    if (!partial || std::string_view(partial->GetValue()) != known.chain[k].second) return false;
    // For the topmost dictionary this is null, so a field tree that has since been hung below a
    // new parent fails the test as well.
    const ::TQ::PDF::IDictionary* above = k + 1 < known.chain.size() ? known.chain[k + 1].first : nullptr;
    if (node->GetDictionary("Parent") != above) return false;
  }
  return true;
}

void CDoc::Remember(const HString& name, uint32_t index, const CRuntimePtr<PDF::Field>& field,
                    ::TQ::PDF::CFormFields* form) {
  const tq_vector<::TQ::PDF::IDictionary*>& list = form->GetFieldDictionaries();
  // Each early return here merely leaves the name unremembered; getField then searches for it anew
  // every time.
  if (index >= list.size()) return;
  // Only a plain chain of parents, which spells out the name it was found by.
  WString full;
  if (!::TQ::PDF::FormTree::GetFullName(list[index], full) || std::u16string_view(full) != name.View())
    return;
  CNamedField known;
  known.index = index;
  known.field = field;
  // Climbs from the field to the dictionary without a "Parent". For "a.b" the chain becomes the
  // dictionary of b with "b", then that of a with "a", the order StillNamed walks it in.
  for (::TQ::PDF::IDictionary* node = list[index]; node; node = node->GetDictionary("Parent")) {
    ::TQ::PDF::IString* partial = node->GetString("T");
    if (!partial || known.chain.size() >= ::TQ::PDF::CWalkGuard::kMaxDepth) return;
    // A "Parent" that leads back to a dictionary already passed would make the climb endless, so
    // such a chain is given up.
    for (const auto& [seen, bytes] : known.chain)
      if (seen == node) return;
    // The bytes are copied, since StillNamed compares them later with what the dictionary holds by
    // then.
    known.chain.emplace_back(node, std::string(partial->GetValue().data(), partial->GetValue().size()));
  }
  m_byName[std::u16string(name.View())] = std::move(known);
}

// Three ways are tried, cheapest first: the name remembered from an earlier call, the form's list
// of fields, then a walk of the tree part by part, which also finds groups and single widgets.
CRuntimePtr<PDF::Field> CDoc::getField(const HString& name) {
  CRuntimePtr<Pdf::Document> document = Document();
  ::TQ::PDF::CFormFields* form = document->GetImplementation()->GetEngine()->GetFormFields();
  if (form) {
    auto known = m_byName.find(name.View());
    if (known != m_byName.end()) {
      if (StillNamed(known->second, form)) return known->second.field;
      // The field was renamed, moved or removed: the entry goes and the name is looked up afresh,
      // which may remember it again under its new place.
      m_byName.erase(known);
    }
  }
  CRuntimePtr<Pdf::FormFields> fields = document->GetFormFields();
  const int32_t index = fields->IndexOf(name);
  if (index >= 0) {
    CRuntimePtr<PDF::Field> field = Cached(NodeOf(fields->GetField(index)));
    if (form && field) Remember(name, static_cast<uint32_t>(index), field, form);
    return field;
  }
  // An empty name would otherwise go into the walk as one empty part and could match a child
  // without a name.
  if (name.IsEmpty()) return nullptr;

  const std::u16string_view full = name.View();
  CRuntimePtr<Pdf::FormGroupNode> group = fields->GetRoot();
  // With "addr.city.1", where addr is a group and city a field in it, the first part ends at dot 4
  // and start becomes 5; city ends at dot 9 and start becomes 10. The rest, "1", is then read as a
  // widget number and gives the second widget.
  size_t start = 0;
  while (group) {
    const size_t dot = full.find(u'.', start);
    const std::u16string_view part =
        full.substr(start, dot == std::u16string_view::npos ? std::u16string_view::npos : dot - start);
    CRuntimePtr<Pdf::IFormNode> matched;
    // Runs from the last child down, so of siblings with the same name the last one is taken.
    for (int32_t k = group->GetCount() - 1; k >= 0 && !matched; --k) {
      CRuntimePtr<Pdf::IFormNode> kid = group->GetKid(k);
      if (kid && kid->GetName().View() == part) matched = std::move(kid);
    }
    if (!matched) return nullptr;
    // The name ends on this node, be it a group or a field, so it is handed out whole, without a
    // widget.
    if (dot == std::u16string_view::npos) return Cached(std::move(matched));
    start = dot + 1;
    if (!matched->GetIsField()) {
      // A node that is neither field nor group leaves this null, which ends the loop and gives
      // null.
      group = CRuntimePtr<Pdf::FormGroupNode>(
          Platform::RtCast<Pdf::FormGroupNode>(dynamic_cast<IRuntimeObject*>(matched.Get())));
      continue;
    }
    // A widget number after a field's name: all digits, none giving the first widget.
    uint64_t number = 0;
    for (size_t i = start; i < full.size(); ++i) {
      if (full[i] < u'0' || full[i] > u'9') return nullptr;
      number = number * 10 + static_cast<uint64_t>(full[i] - u'0');
      // Tested after every digit, so the 64-bit number cannot overflow however long the digits
      // run.
      if (number > 0x7FFFFFFF) return nullptr;
    }
    auto* field = dynamic_cast<Pdf::IFormField*>(matched.Get());
    if (!field) return nullptr;
    CRuntimePtr<Pdf::Widget> widget = field->GetFirstWidget();
    for (uint64_t step = 0; step < number; ++step) {
      if (!widget) return nullptr;
      widget = field->GetNextWidget(widget.Get());
    }
    // A number equal to the count of widgets leaves the loop with null and is refused here; larger
    // ones are refused inside it. Number 0 on a field without widgets still gives the field, with
    // a null widget.
    if (!widget && number > 0) return nullptr;
    // Not put in the cache: that is keyed by node, and the widgets of one field share a node.
    // Asking twice therefore gives two objects.
    return PDF::Field::FromImpl(std::make_unique<CField>(std::move(matched), std::move(widget), m_document));
  }
  return nullptr;
}

// The page number is ignored: the layers are those of the whole document. A document without
// layers gives null, not an empty array.
CRuntimePtr<IRuntimeObject> CDoc::getOCGs(int32_t) {
  CRuntimePtr<Pdf::Layers> layers = Document()->GetLayers();
  if (!layers) return nullptr;
  const int32_t count = layers->GetCount();
  if (count <= 0) return nullptr;
  ScriptArray items;
  for (int32_t i = 0; i < count; ++i) {
    CRuntimePtr<Pdf::NamedLayer> layer = layers->GetLayer(i);
    if (!layer) continue;
    CRuntimePtr<Pdf::ILayer> common(static_cast<Pdf::ILayer*>(layer.Get()));
    items.push_back(AsObject(PDF::OCG::FromImpl(std::make_unique<COCG>(std::move(common))).Get()));
  }
  return Box(std::move(items));
}

void CDoc::resetForm(IRuntimeObject* names) {
  CRuntimePtr<Pdf::FormFields> fields = Document()->GetFormFields();
  // Null resets the whole form, while an empty array goes on to the loop below and resets nothing.
  if (!names) {
    fields->ResetFields();
    const int32_t count = fields->GetCount();
    for (int32_t i = 0; i < count; ++i) Cached(NodeOf(fields->GetField(i)));
    return;
  }
  for (const HString& name : TextsOf(names)) {
    const int32_t index = fields->IndexOf(name);
    // A name the form does not know is passed over, and the names after it are still reset.
    if (index < 0) continue;
    CRuntimePtr<Pdf::IFormField> field = fields->GetField(index);
    field->ResetValue();
    Cached(NodeOf(field));
  }
}

void CDoc::submitForm(IRuntimeObject* a0, IRuntimeObject* a1, IRuntimeObject* a2, IRuntimeObject* a3,
                      IRuntimeObject* a4, IRuntimeObject* a5, IRuntimeObject*, IRuntimeObject* a7,
                      IRuntimeObject* a8, IRuntimeObject*, IRuntimeObject* a10, IRuntimeObject*,
                      IRuntimeObject*, IRuntimeObject* a13, IRuntimeObject*, IRuntimeObject* a15,
                      IRuntimeObject*, IRuntimeObject*, IRuntimeObject*, IRuntimeObject*, IRuntimeObject*,
                      IRuntimeObject*, IRuntimeObject*) {
  CRuntimePtr<Pdf::Document> document = Document();
  const HString url = TextArgument(a0);
  // Later choices override earlier ones: a1 given as false makes it 4, a8 given as true makes it
  // 2, and a non-empty a15 outranks both. The names are matched exactly, so "XFDF" gives 3 but
  // "xfdf" falls through to 1.
  int32_t format = 1;
  if (!FlagOf(a1, true)) format = 4;
  if (FlagOf(a8, false)) format = 2;
  const HString named = TextArgument(a15);
  if (!named.IsEmpty()) {
    const std::u16string_view f = named.View();
    format = f == u"XFDF" ? 3 : f == u"HTML" ? 4 : f == u"PDF" ? 2 : 1;
  }
  // Each flag argument adds its own bit, and one left out adds none: a2 and a7 both true give
  // 0x12.
  int32_t flags = 0;
  if (FlagOf(a2, false)) flags |= 0x2;
  if (FlagOf(a4, false)) flags |= 0x4;
  if (FlagOf(a5, false)) flags |= 0x20;
  if (FlagOf(a7, false)) flags |= 0x10;
  if (FlagOf(a10, false)) flags |= 0x40;
  if (FlagOf(a13, false)) flags |= 0x100;
  // All arguments are read and the address is tested before the app is asked, so it gets no
  // request for a call that would fail on its arguments.
  const std::vector<HString> names = TextsOf(a3);
  if (url.IsEmpty()) ThrowEngineError(ErrorInvalidParam);

  // A document's script picks where its data goes: the app decides whether it may.
  CRuntimePtr<JSDoc> owner = m_owner.Resolve();
  // No owner, an owner that has gone, no handler and a handler that answers false all end the same
  // way: nothing is sent and the script gets ErrorInvalidUse.
  if (!owner || !owner->GetImplementation()->RaiseSubmitRequested(url, format))
    ThrowEngineError(ErrorInvalidUse);

  CRuntimePtr<Pdf::FormFields> fields = document->GetFormFields();
  CRuntimePtr<Pdf::FormData> data = fields->GetFormData();
  if (!names.empty()) {
    CRuntimePtr<Pdf::FieldsList> list = data->GetFields(true);
    for (const HString& name : names) {
      const int32_t index = fields->IndexOf(name);
      // Unknown names are left out of the list without an error.
      if (index >= 0) list->Add(NodeOf(fields->GetField(index)).Get());
    }
  }
  data->Submit(url, format, flags, HString(), HString());
}

CRuntimePtr<PDF::Annotation> CDoc::getAnnot(int32_t page, const HString& name) {
  CRuntimePtr<Pdf::Pages> pages = Document()->GetPages();
  // A page out of range or an empty name is an error, whereas a name no annotation on the page
  // bears gives null. Of several with the same name the first is returned.
  if (!Below(page, pages->GetCount()) || name.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  CRuntimePtr<Pdf::Page> target = pages->GetPage(page);
  CRuntimePtr<Pdf::Annots> annots = target->GetAnnots();
  const int32_t count = annots->GetCount();
  for (int32_t i = 0; i < count; ++i) {
    CRuntimePtr<Pdf::IAnnot> annot = annots->GetAt(i);
    if (annot && annot->GetName() == name)
      return PDF::Annotation::FromImpl(std::make_unique<CAnnotation>(std::move(annot), std::move(target)));
  }
  return nullptr;
}

CRuntimePtr<IRuntimeObject> CDoc::getAnnots(IRuntimeObject* page, IRuntimeObject* sortBy,
                                            IRuntimeObject* reverse, IRuntimeObject* filterBy) {
  CRuntimePtr<Pdf::Pages> pages = Document()->GetPages();
  bool reversed = false;
  // Stricter than FlagOf: anything but a boolean raises, even a number.
  if (reverse && !Platform::Unbox(reverse, reversed)) Platform::ThrowRuntimeError(kInvalidCast);
  const HString sort = TextArgument(sortBy);
  const HString filter = TextArgument(filterBy);
  const int32_t pageCount = pages->GetCount();
  int32_t first = 0;
  int32_t last = pageCount - 1;
  if (page) {
    int32_t number = 0;
    if (!Platform::Unbox(page, number)) Platform::ThrowRuntimeError(kInvalidCast);
    // -1 means all pages, the same as leaving the argument out.
    if (number != -1) {
      if (pageCount > 0 && !Below(number, pageCount)) ThrowEngineError(ErrorInvalidParam);
      first = last = number;
    }
  }

  // The page travels with its annotation through sorting, since the object made at the end needs
  // both.
  struct Entry {
    CRuntimePtr<Pdf::IAnnot> annot;
    CRuntimePtr<Pdf::Page> page;
    int32_t type;
    HString author;
    int64_t modified;
  };
  std::vector<Entry> entries;
  const std::u16string_view f = filter.View();
  // In a document without pages the number was not checked above, so the count is tested here too
  // and the result is an empty array.
  for (int32_t p = first; p <= last && pageCount > 0; ++p) {
    CRuntimePtr<Pdf::Page> current = pages->GetPage(p);
    CRuntimePtr<Pdf::Annots> annots = current->GetAnnots();
    const int32_t count = annots->GetCount();
    for (int32_t i = 0; i < count; ++i) {
      CRuntimePtr<Pdf::IAnnot> annot = annots->GetAt(i);
      if (!annot || !annot->GetIsMarkup()) continue;
      const int32_t flags = annot->GetFlags();
      // An unknown filter name matches none of these tests and lets every markup annotation pass.
      // Flags of 0x24 pass the print filter, because 0x4 is set, but fail the view filter because
      // of 0x20.
      if (f == u"ANFB_ShouldPrint" && !(flags & 0x4)) continue;
      if (f == u"ANFB_ShouldView" && (flags & (0x2 | 0x20))) continue;
      if (f == u"ANFB_ShouldEdit" && (flags & 0x40)) continue;
      Entry entry{annot, current, annot->GetType(), HString(), 0};
      const std::u16string_view s = sort.View();
      // Only the key the chosen order needs is read. An annotation that gives no author keeps a
      // null text and sorts before all named ones.
      if (s == u"ANSB_Author") {
        if (auto* markup = dynamic_cast<Pdf::IMarkupAnnot*>(annot.Get())) entry.author = markup->GetTitle();
      } else if (s == u"ANSB_ModDate") {
        entry.modified = annot->GetModDate().UniversalTime;
      }
      entries.push_back(std::move(entry));
    }
  }
  // The sorts are stable, so equal keys keep page order and then their order on the page; an
  // unknown sort name leaves everything in that order. Authors compare by code unit, which puts
  // "Z" before "a".
  const std::u16string_view s = sort.View();
  if (s == u"ANSB_Type")
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.type < b.type; });
  else if (s == u"ANSB_Author")
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.author.View() < b.author.View(); });
  else if (s == u"ANSB_ModDate")
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.modified < b.modified; });
  // Applies without a sort as well, and turns ties around too: entries with equal keys come out
  // last page first.
  if (reversed) std::reverse(entries.begin(), entries.end());

  ScriptArray items;
  items.reserve(entries.size());
  for (Entry& entry : entries)
    items.push_back(AsObject(PDF::Annotation::FromImpl(
                                 std::make_unique<CAnnotation>(std::move(entry.annot), std::move(entry.page)))
                                 .Get()));
  return Box(std::move(items));
}

CRuntimePtr<PDF::Field> CDoc::addField(const HString& name, const HString& type, int32_t page,
                                       Platform::PassArray<float> rect) {
  CRuntimePtr<Pdf::Document> document = Document();
  CRuntimePtr<Pdf::Pages> pages = document->GetPages();
  // The page and the type are both checked before CreateField, so a bad argument leaves the form
  // unchanged.
  if (!Below(page, pages->GetCount())) ThrowEngineError(ErrorInvalidParam);
  struct Kind {
    const char16_t* name;
    int32_t kind;
    int32_t buttonType;
    int32_t combo;  // -1: not a choice
  };
  // A buttonType of 0 means there is none to set. "combobox" and "listbox" share kind 4 and differ
  // only in the combo column, 1 against 0. The type names are matched exactly, capitals included.
  static const Kind kKinds[] = {
      {u"text", 2, 0, -1},    {u"button", 1, 1, -1}, {u"radiobutton", 1, 2, -1}, {u"checkbox", 1, 3, -1},
      {u"combobox", 4, 0, 1}, {u"listbox", 4, 0, 0}, {u"signature", 8, 0, -1},
  };
  const Kind* kind = nullptr;
  for (const Kind& k : kKinds)
    if (type.View() == k.name) kind = &k;
  if (!kind) ThrowEngineError(ErrorInvalidParam);

  CRuntimePtr<Pdf::FormFields> fields = document->GetFormFields();
  CRuntimePtr<Pdf::IFormField> created = fields->CreateField(kind->kind, name);
  if (!created) ThrowEngineError(ErrorInvalidUse);
  auto* object = dynamic_cast<IRuntimeObject*>(created.Get());
  if (kind->buttonType)
    if (auto* button = Platform::RtCast<Pdf::FieldButton>(object)) button->PutButtonType(kind->buttonType);
  // Tests for 0 and up, not for non-zero, so that a list box has its combo setting explicitly
  // turned off.
  if (kind->combo >= 0)
    if (auto* choice = Platform::RtCast<Pdf::FieldChoice>(object)) choice->PutCombo(kind->combo != 0);
  CRuntimePtr<Pdf::Widget> widget = pages->GetPage(page)->GetAnnots()->AddWidget(created.Get(), nullptr);
  CRuntimePtr<PDF::Field> field = Cached(NodeOf(created));
  field->PutRect(rect);
  // Comes after the button type and the combo setting, so the appearance is built for the finished
  // kind of field.
  if (widget) widget->UpdateAppearance(false);
  return field;
}

CRuntimePtr<PDF::Doc> SampleDoc() {
  // This local handle is let go on return and the script object holds the document only weakly, so
  // it does not keep the document alive.
  CRuntimePtr<Pdf::Document> document = Pdf::Impl::SampleDocument();
  return MakeScriptDoc(document.Get(), nullptr);
}

CRuntimePtr<PDF::Field> SampleField() {
  // With no node and an empty document reference, Node() raises on either ground.
  return PDF::Field::FromImpl(std::make_unique<CField>(nullptr, nullptr, Platform::CWeakRef<Pdf::Document>()));
}

CRuntimePtr<PDF::OCG> SampleOCG() { return PDF::OCG::FromImpl(std::make_unique<COCG>(nullptr)); }

CRuntimePtr<PDF::Annotation> SampleAnnotation() {
  return PDF::Annotation::FromImpl(std::make_unique<CAnnotation>(nullptr, nullptr));
}

}  // namespace TQ::UWP::JS::Impl
