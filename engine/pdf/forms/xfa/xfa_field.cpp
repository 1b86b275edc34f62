// The XFA field kinds: their views of the template's ui element and of the value.

#include "engine/pdf/forms/xfa/xfa_field.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "engine/foundation/app/app.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/text/base64.h"
#include "engine/foundation/text/utf8.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/metadata/text/iso_date_text.h"
#include "engine/pdf/forms/xfa/xfa_document.h"
#include "engine/pdf/forms/xfa/xfa_xml.h"
#include "engine/xhtml/richtext/xhtml_text.h"

namespace TQ::PDFXFA {

namespace {

// The index counts element children only, so the whitespace and comments that the document keeps
// in its tree do not shift it. The type is tested first, so the index goes down for elements
// alone. A null node or an index past the end gives null.
XML::Node* ElementAt(const XML::Node* node, uint32_t index) {
  for (XML::Node* c = node ? node->GetFirstChild() : nullptr; c; c = c->GetNextSibling())
    if (c->GetType() == XML::XmlElement && index-- == 0) return c;
  return nullptr;
}

// Counts just as ElementAt does, so an index below this count finds an element there.
uint32_t ElementCount(const XML::Node* node) {
  uint32_t count = 0;
  for (XML::Node* c = node ? node->GetFirstChild() : nullptr; c; c = c->GetNextSibling())
    if (c->GetType() == XML::XmlElement) ++count;
  return count;
}

// CDATA sections count as text too, since the document keeps them as nodes of their own.
bool IsTextNode(const XML::Node* node) {
  return node && (node->GetType() == XML::XmlText || node->GetType() == XML::XmlCData);
}

// The text of the node's first child; null when it has none or the child holds no text.
const char16_t* FirstText(const XML::Node* node) {
  XML::Node* first = node ? node->GetFirstChild() : nullptr;
  return IsTextNode(first) ? first->GetText() : nullptr;
}

// Null stays null, so a caller can tell a missing text from an empty one.
ISmartPtr<IStr> MakeText(const char16_t* text) { return text ? CRefString::Create(text) : nullptr; }

// Null and empty are the same text here. Where a missing text must not match an empty one, the
// caller has to test for null as well.
bool SameText(const char16_t* a, const char16_t* b) {
  return std::u16string_view(a ? a : u"") == std::u16string_view(b ? b : u"");
}

// Gives the element the text as its first child; false when it already held it.
bool SetElementText(XML::Node* node, const char16_t* text) {
  XML::Node* first = node->GetFirstChild();
  if (IsTextNode(first)) {
    if (SameText(first->GetText(), text)) return false;
    first->SetText(text && *text ? text : nullptr);
    return true;
  }
  // The new text goes in front of the present children, because FirstText looks at the first child
  // only. An empty text adds a node too: that child is what makes ValueText stop showing the
  // template's default.
  XML::Document* document = node->GetDocument();
  XML::Node* added = document->NewNode(XML::XmlText);
  added->SetText(text && *text ? text : nullptr);
  node->InsertChild(added, first);
  return true;
}

XML::Node* AppendElement(XML::Node* parent, const char16_t* name) {
  return parent->AppendChild(name, XML::XmlElement);
}

// The body is the first element below exData. Null when there is no such element or the
// application makes no text object.
ISmartPtr<XHTML::IRichText> LoadRichText(const XML::Node* exData) {
  XML::Node* body = FirstElement(exData);
  if (!body) return nullptr;
  ISmartPtr<XHTML::CXHTMLText> text;
  CApp::Instance()->CreateRichText(text);
  if (!text) return nullptr;
  text->LoadXhtml(body);
  return ISmartPtr<XHTML::IRichText>(text.Get());
}

// The code of a mark is its index here plus one, the same numbering that MarkCode returns: "check"
// is 1 and "star" is 6.
const char16_t* const kMarkNames[] = {u"check", u"circle", u"cross", u"diamond", u"square", u"star"};

int32_t MarkCode(const char16_t* mark) {
  if (!mark) return 0;
  const std::u16string_view m(mark);
  // The words differ in their first two letters (one for diamond).
  auto starts = [&m](std::u16string_view prefix) { return m.substr(0, prefix.size()) == prefix; };
  if (starts(u"ch")) return 1;
  if (starts(u"ci")) return 2;
  if (starts(u"cr")) return 3;
  if (starts(u"d")) return 4;
  if (starts(u"sq")) return 5;
  if (starts(u"st")) return 6;
  return 0;
}

// What every kind shares: the two nodes it binds and the document that owns them.
class CFieldCore {
 protected:
  CFieldCore(CDocument* document, XML::Node* templateNode, XML::Node* dataNode, const char16_t* dataPath,
             int32_t kind)
      : m_document(document),
        m_template(templateNode),
        m_data(dataNode),
        m_path(dataPath ? dataPath : u""),
        m_kind(kind) {}

  // The data node; null while it has not been made.
  XML::Node* Data() {
    // Looked up again on each call while the node is missing, because another field bound to the
    // same path may have made it since. The `false` keeps a mere read from creating elements.
    if (!m_data && !m_path.empty())
      m_data = FindDataNode(m_document->GetDatasetsNode(), m_path.c_str(), false, &m_document->GetIndex());
    return m_data;
  }
  // Creates what is missing of the path, so it belongs in setters that are about to write. A path
  // that cannot be made throws, and callers may use the result without a null test.
  XML::Node* MakeData() {
    if (Data()) return m_data;
    m_data = FindDataNode(m_document->GetDatasetsNode(), m_path.c_str(), true, &m_document->GetIndex());
    if (!m_data) ThrowEngineError(ErrorInvalidUse);
    return m_data;
  }

  // NoteChange also clears the document's node index, so this call has to follow a change of the
  // tree even where only elements were added or removed.
  void Changed() { m_document->NoteChange(); }

  // ui/<kind> of the template node.
  XML::Node* Ui(const char16_t* kind) const { return Child(Child(m_template, u"ui"), kind); }
  // Null stands both for a missing ui element and for a missing attribute.
  const char16_t* UiAttribute(const char16_t* kind, const char16_t* name) const {
    XML::Node* ui = Ui(kind);
    return ui ? ui->GetAttribute(name) : nullptr;
  }
  void SetAttribute(XML::Node* node, const char16_t* name, const char16_t* value) {
    // FindAttribute is asked too because SameText takes a missing attribute for an empty one, and
    // writing an empty value must still add the attribute. A null node is ignored: a setter does
    // nothing when the template lacks the ui element.
    if (!node || (node->FindAttribute(name) && SameText(node->GetAttribute(name), value))) return;
    node->SetAttribute(name, value);
    Changed();
  }
  void SetUiAttribute(const char16_t* kind, const char16_t* name, const char16_t* value) {
    SetAttribute(Ui(kind), name, value);
  }
  void SetUiFlag(const char16_t* kind, const char16_t* name, bool on) {
    SetUiAttribute(kind, name, on ? u"1" : u"0");
  }

  // The data text, or the template's default value while the data node has no children.
  const char16_t* ValueText() {
    // Having a child decides, not having text: a data node whose text was emptied gives its own
    // empty value and not the default.
    XML::Node* data = Data();
    if (data && data->GetFirstChild()) return FirstText(data);
    return DefaultText();
  }
  // value/(first element)/text of the template node.
  const char16_t* DefaultText() const { return FirstText(FirstElement(Child(m_template, u"value"))); }
  void WriteValue(const char16_t* text) {
    // The text already shown is not written again; an empty text on a data node without
    // children still hides the template's default.
    XML::Node* data = Data();
    const bool filled = data && data->GetFirstChild();
    if (filled && SameText(FirstText(data), text)) return;
    // Nothing is shown and nothing is to be stored, so no data node is made for it.
    if (!filled && (!text || !*text) && !DefaultText()) return;
    // MakeData comes after both tests, so a write without effect leaves no new elements in the
    // data.
    if (SetElementText(MakeData(), text)) Changed();
  }

  ISmartPtr<IStr> CaptionText() const {
    return MakeText(FirstText(FirstElement(Child(Child(m_template, u"caption"), u"value"))));
  }
  void WriteCaption(const char16_t* text) {
    // The caption already there is not written again.
    XML::Node* node = Child(Child(Child(m_template, u"caption"), u"value"), u"text");
    if (node && SameText(FirstText(node), text)) return;
    // If the text element was found, the two levels above it exist as well and nothing is
    // appended. Otherwise the missing levels are made from the outside in, each below the one
    // before.
    XML::Node* caption = Child(m_template, u"caption");
    if (!caption) caption = AppendElement(m_template, u"caption");
    XML::Node* value = Child(caption, u"value");
    if (!value) value = AppendElement(caption, u"value");
    if (!node) node = AppendElement(value, u"text");
    // The result is not needed: an equal text has returned above, and a text element just appended
    // is a change even when its text is empty.
    SetElementText(node, text);
    Changed();
  }

  void Picture(const XML::Node* holder, WString& picture) const {
    XML::Node* node = Child(holder, u"picture");
    // Without a picture element the caller's string stays as it was, while an element without text
    // empties it.
    if (!node) return;
    const char16_t* text = FirstText(node);
    picture = text ? text : u"";
  }

  // Scrolling and comb cells of the text-like kinds.
  bool Scrollable(const char16_t* kind) const { return !Is(UiAttribute(kind, u"hScrollPolicy"), u"off"); }
  void SetScrollable(const char16_t* kind, bool on) {
    SetUiAttribute(kind, u"hScrollPolicy", on ? u"auto" : u"off");
  }
  XML::Node* Comb(const char16_t* kind) const { return Child(Ui(kind), u"comb"); }
  // `refused` carries the kind's own rule, such as no comb on a scrolling field, and matters only
  // when a comb would be added. Removing one is possible in any state, and asking for one that is
  // already there does nothing.
  void SetCombChild(const char16_t* kind, bool on, bool refused) {
    XML::Node* ui = Ui(kind);
    XML::Node* comb = Comb(kind);
    if (!on) {
      if (!comb) return;
      ui->RemoveChild(comb);
      Changed();
      return;
    }
    if (comb) return;
    if (refused || !ui) ThrowEngineError(ErrorInvalidUse);
    AppendElement(ui, u"comb");
    Changed();
  }
  // `comb` is the kind's own IsComb answer: when it is false the result is 0, even if the template
  // holds a comb element with a count.
  int32_t CombCells(const char16_t* kind, bool comb) const {
    XML::Node* node = comb ? Comb(kind) : nullptr;
    return node ? node->GetAttributeInt(u"numberOfCells") : 0;
  }
  void SetCombCells(const char16_t* kind, int32_t cells) {
    XML::Node* comb = Comb(kind);
    // The count is an attribute of the comb element, so SetComb(true) has to come before it on a
    // field without one.
    if (!comb) ThrowEngineError(ErrorInvalidUse);
    const std::string number = std::to_string(cells);
    SetAttribute(comb, u"numberOfCells", WString(number.begin(), number.end()).c_str());
  }

  // Counted, so that the tree, and with it the plain node pointers below, lives at least as long
  // as the field.
  ISmartPtr<CDocument> m_document;
  XML::Node* m_template;
  XML::Node* m_data;
  WString m_path;  // of the data node, below the data root
  int32_t m_kind;
};

// The common operations over the kind's interface.
template <class I>
class CField : public CRefCounter<I>, protected CFieldCore {
 public:
  CField(CDocument* document, XML::Node* templateNode, XML::Node* dataNode, const char16_t* dataPath,
         int32_t kind)
      : CFieldCore(document, templateNode, dataNode, dataPath, kind) {}

  int32_t GetFieldKind() override { return m_kind; }
  ISmartPtr<IStr> GetLocaleName() override { return MakeText(m_template->GetAttribute(u"locale")); }
  ISmartPtr<IStr> GetCaption() override { return CaptionText(); }
  void SetCaption(const char16_t* text) override { WriteCaption(text); }
  ISmartPtr<IStr> GetValue() override { return MakeText(ValueText()); }
  void SetValue(const char16_t* text) override { WriteValue(text); }
  void GetFormatPicture(WString& picture) override { Picture(Child(m_template, u"format"), picture); }
  void GetEditPicture(WString& picture) override { Picture(Child(m_template, u"ui"), picture); }
};

class CFieldButton final : public CField<IFieldButton> {
 public:
  using CField::CField;

  int32_t GetHighlight() override {
    const char16_t* highlight = UiAttribute(u"button", u"highlight");
    if (Is(highlight, u"none")) return 1;
    if (Is(highlight, u"outline")) return 2;
    if (Is(highlight, u"push")) return 3;
    return 0;
  }

  ISmartPtr<IStr> GetCaptionText(int32_t state) override {
    const int32_t highlight = GetHighlight();
    // Only these two highlights look for a text of the state's own among the items. With 1 or 2,
    // any state but 0 gives null.
    if (highlight == 3 || highlight == 0) {
      // The first item with this name ends the search, even if it holds no text: the result is
      // then null and not the normal caption.
      const char16_t* name = state == 1 ? u"down" : state == 2 ? u"rollover" : u"none";
      XML::Node* items = Child(m_template, u"items");
      for (XML::Node* c = items ? items->GetFirstChild() : nullptr; c; c = c->GetNextSibling())
        if (c->GetType() == XML::XmlElement && Is(c->GetAttribute(u"name"), name))
          return MakeText(FirstText(c));
    }
    // A button without a caption of its own for the state shows its normal caption.
    return state == 0 ? MakeText(FirstText(Child(Child(Child(m_template, u"caption"), u"value"), u"text")))
                      : nullptr;
  }

  ISmartPtr<XHTML::IRichText> GetRichCaption(int32_t state) override {
    const int32_t highlight = GetHighlight();
    if (highlight == 3 || highlight == 0) {
      if (XML::Node* rich = Child(Child(m_template, u"items"), u"exData")) {
        const char16_t* name = rich->GetAttribute(u"name");
        if (state == 0 || !name || Is(name, state == 1 ? u"down" : u"rollover")) return LoadRichText(rich);
        return nullptr;
      }
    }
    return state == 0 ? LoadRichText(Child(Child(Child(m_template, u"caption"), u"value"), u"exData"))
                      : nullptr;
  }
};

class CFieldCheckButton final : public CField<IFieldCheckButton> {
 public:
  using CField::CField;

  int32_t GetMark() override { return MarkCode(UiAttribute(u"checkButton", u"mark")); }
  void SetMark(int32_t mark) override {
    // The range test keeps the index inside the table: mark 3 takes entry 2, "cross".
    SetUiAttribute(u"checkButton", u"mark", mark >= 1 && mark <= 6 ? kMarkNames[mark - 1] : u"default");
  }
  bool IsRound() override { return Is(UiAttribute(u"checkButton", u"shape"), u"round"); }
  void SetRound(bool round) override {
    SetUiAttribute(u"checkButton", u"shape", round ? u"round" : u"square");
  }

  bool IsChecked() override {
    // The first item is the value that means checked. Null is tested on both sides because
    // SameText would take a missing text for an empty one.
    const char16_t* on = FirstText(ElementAt(Child(m_template, u"items"), 0));
    const char16_t* value = ValueText();
    return on && value && SameText(on, value);
  }

  void SetChecked(bool on) override {
    XML::Node* items = Child(m_template, u"items");
    if (!items || IsChecked() == on) return;
    // The second item is the unchecked value: with the items "1" and "0", checking stores "1" and
    // unchecking "0". Without a second item the value is emptied.
    WriteValue(FirstText(ElementAt(items, on ? 0 : 1)));
  }
};

// The members are bound to the data node of the group, so all of them read one value, and a member
// is checked when that value is its own first item. Checking a member therefore unchecks the
// others without a further step.
class CFieldRadioButtonGroup final : public CField<IFieldRadioButtonGroup> {
 public:
  using CField::CField;

  // A group's value is its data only: the members' defaults say which member starts checked.
  ISmartPtr<IStr> GetValue() override { return MakeText(FirstText(Data())); }

  // The first member answers for the group, while SetMark writes to each member. Both call
  // GetCount before touching m_members, since that call fills it.
  int32_t GetMark() override { return GetCount() ? m_members[0]->GetMark() : 0; }
  void SetMark(int32_t mark) override {
    for (size_t i = GetCount(); i-- > 0;) m_members[i]->SetMark(mark);
  }
  uint32_t GetCount() override {
    if (!m_membersMade) {
      // Set before the loop, so the template is walked once, even for a group without members.
      m_membersMade = true;
      for (XML::Node* c = m_template->GetFirstChild(); c; c = c->GetNextSibling()) {
        if (c->GetType() != XML::XmlElement || !Is(c->GetName(), u"field")) continue;
        // The member gets the group's node and path, not ones of its own. If the node has not been
        // made yet, the member finds it later by that path.
        ISmartPtr<IField> member = CreateXFAField(m_document.Get(), c, Data(), m_path.c_str());
        // Fields of other kinds, and those for which no object was made, are left out, so a
        // member's index counts check buttons only.
        if (auto* check = dynamic_cast<IFieldCheckButton*>(member.Get()))
          m_members.push_back(ISmartPtr<IFieldCheckButton>(check));
      }
    }
    return static_cast<uint32_t>(m_members.size());
  }
  ISmartPtr<IFieldCheckButton> GetMember(uint32_t index) override {
    if (index >= GetCount()) ThrowEngineError(ErrorOutOfRange);
    return m_members[index];
  }
  bool IsChecked(uint32_t index) override { return GetMember(index)->IsChecked(); }
  void SetChecked(uint32_t index, bool on) override {
    ISmartPtr<IFieldCheckButton> member = GetMember(index);
    // Unchecking the checked member empties the group's value and does not store that member's
    // unchecked item. Unchecking any other member must do nothing, as the shared value belongs to
    // the checked one.
    if (on)
      member->SetChecked(true);
    else if (member->IsChecked())
      WriteValue(nullptr);
  }

 private:
  tq_vector<ISmartPtr<IFieldCheckButton>> m_members;
  bool m_membersMade = false;
};

// The items come from one or two "items" lists of the template, one shown and one saved, paired by
// index alone. The data holds saved texts: a plain text for a single choice, one "value" element
// per selected item for a multi-select list.
class CFieldChoice final : public CField<IFieldChoice> {
 public:
  using CField::CField;

  ISmartPtr<IStr> GetValue() override {
    // Only text typed by the user is returned. A value that matches a saved item gives null here
    // and is reported by GetSelectedIndex.
    if (!(IsCombo() && IsEditable()) || GetSelectedIndex() >= 0) return nullptr;
    return MakeText(ValueText());
  }
  void SetValue(const char16_t* text) override {
    if (!(IsCombo() && IsEditable())) ThrowEngineError(ErrorInvalidUse);
    // Removing the child, not emptying it, lets the template's default show again once the data
    // node has no children; WriteValue with an empty text would hide that default.
    if (!text || !*text) {
      if (XML::Node* first = Data() ? m_data->GetFirstChild() : nullptr) {
        m_data->RemoveChild(first);
        Changed();
      }
      return;
    }
    WriteValue(text);
  }

  bool IsCommitOnSelChange() override { return !Is(UiAttribute(u"choiceList", u"commitOn"), u"exit"); }
  void SetCommitOnSelChange(bool on) override {
    SetUiAttribute(u"choiceList", u"commitOn", on ? u"select" : u"exit");
  }
  bool IsMultiSelect() override { return Is(UiAttribute(u"choiceList", u"open"), u"multiSelect"); }
  // Turning it off writes "always", which IsCombo takes for a list box, so the field does not
  // become a combo box.
  void SetMultiSelect(bool on) override {
    SetUiAttribute(u"choiceList", u"open", on ? u"multiSelect" : u"always");
  }
  bool IsEditable() override { return Is(UiAttribute(u"choiceList", u"textEntry"), u"1"); }
  void SetEditable(bool on) override {
    if (on) {
      SetUiAttribute(u"choiceList", u"textEntry", u"1");
    } else if (XML::Node* ui = Ui(u"choiceList"); ui && ui->FindAttribute(u"textEntry")) {
      ui->RemoveAttribute(u"textEntry");
      Changed();
    }
  }
  bool IsCombo() override {
    const char16_t* open = UiAttribute(u"choiceList", u"open");
    return !Is(open, u"always") && !Is(open, u"multiSelect");
  }
  // What a list-box setting should write is not settled; either way the list stays a combo box.
  void SetCombo(bool) override {
    if (XML::Node* ui = Ui(u"choiceList"); ui && ui->FindAttribute(u"open")) {
      ui->RemoveAttribute(u"open");
      Changed();
    }
  }

  uint32_t GetItemCount() override { return ElementCount(DisplayList()); }

  // Compares saved texts, not shown ones. If several items save the same text, the first of them
  // is reported; a typed text that is no item gives -1.
  int32_t GetSelectedIndex() override {
    const char16_t* value = CurrentValue();
    if (!value) return -1;
    const uint32_t count = SaveCount();
    for (uint32_t i = 0; i < count; ++i)
      if (const char16_t* save = SaveText(i); save && SameText(save, value)) return static_cast<int32_t>(i);
    return -1;
  }

  bool IsItemSelected(uint32_t index) override {
    const char16_t* save = SaveText(index);
    if (!save) return false;
    XML::Node* data = Data();
    // The default counts only while the data node is missing or has no children. The null tests
    // here and below keep an item with an empty saved text from matching a missing value.
    if (!data || !data->GetFirstChild()) return SameText(DefaultText(), save) && DefaultText();
    if (!IsMultiSelect()) return SameText(FirstText(data), save) && FirstText(data);
    return FindSelected(save) != nullptr;
  }

  void SetItemSelected(uint32_t index, bool on) override {
    const char16_t* found = SaveText(index);
    if (!found) return;
    // A copy keeps the text to compare apart from the tree, which the steps below edit.
    const WString save(found);
    if (on) {
      if (IsItemSelected(index)) return;
      if (IsMultiSelect()) {
        SetElementText(AppendElement(MakeData(), u"value"), save.c_str());
        Changed();
      } else {
        WriteValue(save.c_str());
      }
      return;
    }
    if (IsMultiSelect()) {
      // Repeated until no "value" element holds the text, so duplicates go too. FindSelected calls
      // Data, so m_data is set whenever it returns a node.
      for (XML::Node* value; (value = FindSelected(save.c_str()));) {
        m_data->RemoveChild(value);
        Changed();
      }
    } else if (XML::Node* first = Data() ? m_data->GetFirstChild() : nullptr;
               IsTextNode(first) && SameText(first->GetText(), save.c_str())) {
      m_data->RemoveChild(first);
      Changed();
    }
    // The template's default would make the item appear selected again as soon as the data node
    // has no children, so it is removed from the template as well.
    if (const char16_t* fallback = DefaultText(); fallback && SameText(fallback, save.c_str())) {
      m_template->RemoveChild(Child(m_template, u"value"));
      Changed();
    }
  }

  ISmartPtr<IStr> GetItemText(uint32_t index, bool save) override {
    // The range is that of the shown list. A saved text can still be null, when the save list is
    // shorter or its element is empty, while a shown item without text gives an empty string.
    if (index >= GetItemCount()) ThrowEngineError(ErrorOutOfRange);
    if (save) return MakeText(SaveText(index));
    const char16_t* text = FirstText(ElementAt(DisplayList(), index));
    return CRefString::Create(text ? text : u"");
  }

  void SetItemText(uint32_t index, const char16_t* text, bool save) override {
    if (!text || !*text) ThrowEngineError(ErrorInvalidParam);
    if (index >= GetItemCount()) ThrowEngineError(ErrorOutOfRange);
    XML::Node* list = DisplayList();
    if (save) {
      // A saved text that differs from the shown one needs a list of its own. SaveList is asked
      // only after this, so that it finds the list just made.
      if (!HasSeparateSaveList()) CreateSaveList();
      list = SaveList();
    }
    XML::Node* item = ElementAt(list, index);
    // The index passed the range test of the shown list, but the save list may hold fewer
    // elements.
    if (!item) ThrowEngineError(ErrorInvalidFormat);
    if (SetElementText(item, text)) Changed();
  }

  void AddItem(const char16_t* text) override {
    if (!text || !*text) ThrowEngineError(ErrorInvalidParam);
    const bool separate = HasSeparateSaveList();
    XML::Node* display = DisplayList();
    if (!display) display = AppendElement(m_template, u"items");
    SetElementText(AppendElement(display, u"text"), text);
    // With two lists both get the text, which keeps their indexes in step. One list that serves as
    // both has received it already.
    if (separate) SetElementText(AppendElement(SaveList(), u"text"), text);
    Changed();
  }

  void RemoveItem(uint32_t index) override {
    const bool separate = HasSeparateSaveList();
    XML::Node* display = DisplayList();
    XML::Node* item = ElementAt(display, index);
    if (!item) ThrowEngineError(ErrorOutOfRange);
    display->RemoveChild(item);
    // The same index leaves both lists, or every later item would be paired with its neighbour's
    // saved text. The save list may be shorter, so its element is tested first.
    if (separate) {
      XML::Node* save = SaveList();
      if (XML::Node* saved = ElementAt(save, index)) save->RemoveChild(saved);
    }
    Changed();
  }

 private:
  XML::Node* SaveList() const {
    for (XML::Node* c = m_template->GetFirstChild(); c; c = c->GetNextSibling())
      if (c->GetType() == XML::XmlElement && Is(c->GetName(), u"items") && Is(c->GetAttribute(u"save"), u"1"))
        return c;
    return nullptr;
  }
  // The first "items" other than the save list; without one the save list serves as both.
  XML::Node* DisplayList() const {
    for (XML::Node* c = m_template->GetFirstChild(); c; c = c->GetNextSibling())
      if (c->GetType() == XML::XmlElement && Is(c->GetName(), u"items") &&
          !Is(c->GetAttribute(u"save"), u"1"))
        return c;
    return SaveList();
  }
  // False without a save list, and also when the save list is the only one, as DisplayList then
  // returns that same node.
  bool HasSeparateSaveList() const {
    XML::Node* save = SaveList();
    return save && DisplayList() != save;
  }
  // The saved text of an item. A list with one "items" element saves what it shows, whether or
  // not that element says so.
  const char16_t* SaveText(uint32_t index) const {
    return FirstText(ElementAt(HasSeparateSaveList() ? SaveList() : DisplayList(), index));
  }
  uint32_t SaveCount() const { return ElementCount(HasSeparateSaveList() ? SaveList() : DisplayList()); }

  // The value the selection is read from: the first selected value of a multi-select list.
  const char16_t* CurrentValue() {
    XML::Node* data = Data();
    if (!data || !data->GetFirstChild()) return DefaultText();
    if (!IsMultiSelect()) return FirstText(data);
    // Data order counts, not item order: with the items "a" and "b" and the stored values "b",
    // "a", GetSelectedIndex gives 1.
    XML::Node* value = Child(data, u"value");
    return value ? FirstText(value) : nullptr;
  }
  XML::Node* FindSelected(const char16_t* save) {
    // The call of Data fills m_data before the loop reads it. A "value" element without text is no
    // match, even for an empty saved text.
    for (XML::Node* c = Data() ? m_data->GetFirstChild() : nullptr; c; c = c->GetNextSibling())
      if (c->GetType() == XML::XmlElement && Is(c->GetName(), u"value") && SameText(FirstText(c), save) &&
          FirstText(c))
        return c;
    return nullptr;
  }

  // The saved texts become the item indexes in a hidden list of their own.
  void CreateSaveList() {
    XML::Node* shared = DisplayList();
    // The mark has to go first: SaveList takes the first list that carries it and would keep
    // finding the shared list in place of the new one.
    if (shared && Is(shared->GetAttribute(u"save"), u"1")) shared->RemoveAttribute(u"save");
    XML::Node* save = AppendElement(m_template, u"items");
    save->SetAttribute(u"save", u"1");
    save->SetAttribute(u"presence", u"hidden");
    // Three shown items get "0", "1" and "2", which stay distinct even where shown texts repeat.
    // SetItemText then replaces the one it was called for.
    const uint32_t count = ElementCount(shared);
    for (uint32_t i = 0; i < count; ++i) {
      const std::string number = std::to_string(i);
      SetElementText(AppendElement(save, u"text"), WString(number.begin(), number.end()).c_str());
    }
    Changed();
  }
};

class CFieldText final : public CField<IFieldText> {
 public:
  using CField::CField;

  ISmartPtr<IStr> GetValue() override {
    // A rich text field refuses the plain value in both directions; its text is read with
    // GetRichValue.
    if (IsRichText()) ThrowEngineError(ErrorInvalidUse);
    return CField::GetValue();
  }
  void SetValue(const char16_t* text) override {
    if (IsRichText()) ThrowEngineError(ErrorInvalidUse);
    CField::SetValue(text);
  }
  bool IsRichText() override { return Is(UiAttribute(u"textEdit", u"allowRichText"), u"1"); }
  void SetRichText(bool on) override { SetUiFlag(u"textEdit", u"allowRichText", on); }
  bool IsMultiLine() override { return Is(UiAttribute(u"textEdit", u"multiLine"), u"1"); }
  void SetMultiLine(bool on) override { SetUiFlag(u"textEdit", u"multiLine", on); }
  bool IsScrollable() override { return Scrollable(u"textEdit"); }
  void SetScrollable(bool on) override { CFieldCore::SetScrollable(u"textEdit", on); }
  bool IsComb() override {
    // A comb element has effect only on a plain, single-line field that does not scroll. On any
    // other it is ignored, and GetCombCells gives 0.
    return !IsMultiLine() && !IsScrollable() && !IsRichText() && Comb(u"textEdit") != nullptr;
  }
  void SetComb(bool on) override {
    // Several lines, scrolling and rich text have to be turned off before a comb can be added;
    // otherwise the call throws.
    SetCombChild(u"textEdit", on, IsMultiLine() || IsScrollable() || IsRichText());
  }
  int32_t GetCombCells() override { return CombCells(u"textEdit", IsComb()); }
  void SetCombCells(int32_t cells) override { CFieldCore::SetCombCells(u"textEdit", cells); }
  ISmartPtr<XHTML::IRichText> GetRichValue() override {
    if (!IsRichText()) ThrowEngineError(ErrorInvalidUse);
    return LoadRichText(Child(Child(m_template, u"value"), u"exData"));
  }
};

class CFieldNumeric final : public CField<IFieldNumeric> {
 public:
  using CField::CField;

  // Unlike in a text field, a comb element counts here whatever the scroll policy says; scrolling
  // only stops a new one from being added.
  bool IsComb() override { return Comb(u"numericEdit") != nullptr; }
  void SetComb(bool on) override { SetCombChild(u"numericEdit", on, IsScrollable()); }
  int32_t GetCombCells() override { return CombCells(u"numericEdit", IsComb()); }
  void SetCombCells(int32_t cells) override { CFieldCore::SetCombCells(u"numericEdit", cells); }
  bool IsScrollable() override { return Scrollable(u"numericEdit"); }
  void SetScrollable(bool on) override { CFieldCore::SetScrollable(u"numericEdit", on); }
  double GetNumber() override {
    const char16_t* text = ValueText();
    // A missing value gives 0, and so does a text that does not start with a number. Characters
    // after the number are ignored: "12 kg" gives 12.
    if (!text) return 0;
    const std::string narrow = Utf16ToUtf8<std::string>(text);
    return std::strtod(narrow.c_str(), nullptr);
  }
  void SetNumber(double value) override {
    // Not a number has no decimal text to store.
    if (!std::isfinite(value)) ThrowEngineError(ErrorInvalidParam);
    // Large enough for any finite double: the longest has 309 digits before the point, and the
    // sign, the point, six decimals and the terminator bring it to 318. The value 1.5 is stored as
    // "1.500000".
    char text[400];
    const int length = std::snprintf(text, sizeof text, "%f", value);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof text) ThrowEngineError(ErrorInvalidParam);
    const WString wide(text, text + length);
    WriteValue(wide.c_str());
  }
};

class CFieldPassword final : public CField<IFieldPassword> {
 public:
  using CField::CField;

  bool IsScrollable() override { return Scrollable(u"passwordEdit"); }
  void SetScrollable(bool on) override { CFieldCore::SetScrollable(u"passwordEdit", on); }
  char16_t GetPasswordChar() override {
    const char16_t* mask = UiAttribute(u"passwordEdit", u"passwordChar");
    return mask && *mask ? *mask : u'*';
  }
  void SetPasswordChar(char16_t c) override {
    // A zero character makes this an empty text, for which GetPasswordChar answers with its
    // default "*".
    const char16_t text[2] = {c, 0};
    SetUiAttribute(u"passwordEdit", u"passwordChar", text);
  }
};

class CFieldDateTime final : public CField<IFieldDateTime> {
 public:
  using CField::CField;

  bool HasPicker() override { return !Is(UiAttribute(u"dateTimeEdit", u"picker"), u"none"); }
  bool IsScrollable() override { return Scrollable(u"dateTimeEdit"); }
  void SetScrollable(bool on) override { CFieldCore::SetScrollable(u"dateTimeEdit", on); }
  bool IsComb() override { return Comb(u"dateTimeEdit") != nullptr; }
  void SetComb(bool on) override { SetCombChild(u"dateTimeEdit", on, IsScrollable()); }
  int32_t GetCombCells() override { return CombCells(u"dateTimeEdit", IsComb()); }
  void SetCombCells(int32_t cells) override { CFieldCore::SetCombCells(u"dateTimeEdit", cells); }
  void GetDate(DateRecord& date) override {
    // Cleared first, so that nothing of the caller's earlier date remains in parts the text does
    // not set.
    date = DateRecord{};
    DateTimeFromISO(date, ValueText());
  }
  void SetDate(const DateRecord& date) override { WriteValue(DateTimeToISO(date).c_str()); }
};

class CFieldImage final : public CField<IFieldImage> {
 public:
  using CField::CField;

  bool IsEmbedded() override { return Is(UiAttribute(u"imageEdit", u"data"), u"embed"); }
  int32_t GetAspect() override {
    const char16_t* aspect = Image() ? Image()->GetAttribute(u"aspect") : nullptr;
    if (Is(aspect, u"none")) return 1;
    if (Is(aspect, u"actual")) return 2;
    if (Is(aspect, u"width")) return 3;
    if (Is(aspect, u"height")) return 4;
    return 0;
  }
  void GetImageData(IStream* stream) override {
    const char16_t* text = FirstText(Image());
    if (!text || !stream) return;
    // Base64 text is plain ASCII, so the conversion gives one byte per character. Without an image
    // text or a stream nothing is written.
    const std::string bytes = Utf16ToUtf8<std::string>(text);
    Base64DecodeToStream(bytes.data(), bytes.size(), stream);
  }
  ISmartPtr<IStr> GetHref() override { return MakeText(Image() ? Image()->GetAttribute(u"href") : nullptr); }

 private:
  // The image is taken from the template's value, not from the data node.
  XML::Node* Image() const { return Child(Child(m_template, u"value"), u"image"); }
};

// The kinds without operations of their own.
class CFieldPlain final : public CField<IField> {
 public:
  using CField::CField;
};

}  // namespace

int32_t GetUIKind(const XML::Node* templateNode) {
  static constexpr std::pair<std::u16string_view, int32_t> kKinds[] = {
      {u"button", KindButton},         {u"barcode", KindBarcode},
      {u"choiceList", KindChoiceList}, {u"checkButton", KindCheckButton},
      {u"dateTimeEdit", KindDateTime}, {u"imageEdit", KindImage},
      {u"numericEdit", KindNumeric},   {u"passwordEdit", KindPassword},
      {u"signature", KindSignature},   {u"textEdit", KindText}};
  // The first child element with a known name decides, and elements with other names, such as the
  // edit picture, are passed over. Without a ui element the kind is KindNone.
  XML::Node* ui = Child(templateNode, u"ui");
  for (XML::Node* c = ui ? ui->GetFirstChild() : nullptr; c; c = c->GetNextSibling()) {
    if (c->GetType() != XML::XmlElement) continue;
    for (const auto& [name, kind] : kKinds)
      if (Is(c->GetName(), name)) return kind;
  }
  return KindNone;
}

ISmartPtr<IField> CreateXFAField(CDocument* document, XML::Node* templateNode, XML::Node* dataNode,
                                 const char16_t* dataPath) {
  // A missing data node is accepted as long as there is a path: the field looks for the node when
  // it is first needed and makes it on the first write that needs it.
  if (!document || !templateNode || (!dataNode && !dataPath) || templateNode->GetType() != XML::XmlElement)
    return nullptr;
  // Adopt takes over the reference that the new object starts with, and the result has the common
  // interface type for each class.
  auto make = [&](auto* field) { return ISmartPtr<IField>::Adopt(field); };
  // A group is told by its element name alone, so it is handled before the ui kind is asked for.
  if (Is(templateNode->GetName(), u"exclGroup"))
    return make(new CFieldRadioButtonGroup(document, templateNode, dataNode, dataPath, KindRadioButtonGroup));
  if (!Is(templateNode->GetName(), u"field")) return nullptr;
  switch (const int32_t kind = GetUIKind(templateNode)) {
    case KindButton:
      return make(new CFieldButton(document, templateNode, dataNode, dataPath, kind));
    case KindChoiceList:
      return make(new CFieldChoice(document, templateNode, dataNode, dataPath, kind));
    case KindCheckButton:
      return make(new CFieldCheckButton(document, templateNode, dataNode, dataPath, kind));
    case KindText:
      return make(new CFieldText(document, templateNode, dataNode, dataPath, kind));
    case KindNumeric:
      return make(new CFieldNumeric(document, templateNode, dataNode, dataPath, kind));
    case KindPassword:
      return make(new CFieldPassword(document, templateNode, dataNode, dataPath, kind));
    case KindDateTime:
      return make(new CFieldDateTime(document, templateNode, dataNode, dataPath, kind));
    case KindImage:
      return make(new CFieldImage(document, templateNode, dataNode, dataPath, kind));
    case KindSignature:
    case KindBarcode:
      return make(new CFieldPlain(document, templateNode, dataNode, dataPath, kind));
    // A field whose ui names no known kind gets no object, and a radio button group leaves such a
    // child out of its members.
    default:
      return nullptr;
  }
}

}  // namespace TQ::PDFXFA
