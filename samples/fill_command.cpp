#include "samples/fill_command.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/find_inherited_entry.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/forms/fields/field_object.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/text_string.h"
#include "samples/arguments.h"
#include "samples/fields_command.h"
#include "samples/json_text.h"
#include "samples/security_options.h"

namespace TQ {
namespace Sample {

namespace {

constexpr int kUsageError = 2;
constexpr int kFailed = 1;

struct Change {
  char kind;  // 's' set, 'c' check, 'l' select
  std::string name;
  std::string value;
};

std::u16string Utf16(const std::string& text) {
  const WString wide = PDF::Utf8ToWide(AString(text.c_str()));
  return std::u16string(wide.begin(), wide.end());
}

std::string Utf8(const char16_t* text) {
  if (!text) return std::string();
  const AString bytes = PDF::WideToUtf8(WString(text));
  return std::string(bytes.data(), bytes.size());
}

bool SplitAssignment(const char* text, std::string& name, std::string& value) {
  const char* equals = std::strchr(text, '=');
  if (!equals || equals == text) return false;
  name.assign(text, equals);
  value.assign(equals + 1);
  return true;
}

// Selects the options of `list` (comma-separated indexes) and nothing else.
bool SelectIndexes(PDF::IFieldChoiceEx* choice, const std::string& list) {
  std::vector<uint32_t> wanted;
  for (size_t start = 0; start <= list.size();) {
    const size_t comma = list.find(',', start);
    const std::string part =
        list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    const std::optional<uint32_t> index = ParseNumber(part.c_str());
    if (!index) return false;
    wanted.push_back(*index);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  tq_vector<uint8_t> chosen;
  if (auto* lists = dynamic_cast<PDF::CFieldChoice*>(choice)) lists->ReadOptions(nullptr, nullptr, &chosen);
  for (uint32_t i = 0; i < chosen.size(); ++i)
    if (chosen[i]) choice->SetOptionSelected(i, false);
  for (uint32_t index : wanted) choice->SetOptionSelected(index, true);
  return true;
}

// A value for a choice field: the option whose export or display text it is, or the edit text
// of an editable combo box.
void SetChoiceText(PDF::IFieldChoiceEx* choice, const std::u16string& text) {
  if (choice->SelectByText(text.c_str())) return;
  for (uint32_t i = choice->GetOptionCount(); i-- > 0;) {
    ISmartPtr<IStr> exported = choice->GetOptionText(i, true);
    ISmartPtr<IStr> shown = choice->GetOptionText(i, false);
    if ((exported && text == exported->GetText()) || (shown && text == shown->GetText())) {
      if (!choice->IsMultiSelect())
        for (uint32_t k = 0; k < choice->GetOptionCount(); ++k)
          if (k != i && choice->IsOptionSelected(k)) choice->SetOptionSelected(k, false);
      choice->SetOptionSelected(i, true);
      return;
    }
  }
  ThrowEngineError(ErrorInvalidParam);
}

// Whether the widget has a normal appearance: a stream, or the states of one.
bool HasAppearance(PDF::IDictionary* widget) {
  PDF::IDictionary* ap = widget ? widget->GetDictionary("AP") : nullptr;
  if (!ap) return false;
  if (ap->GetStream("N")) return true;
  PDF::IDictionary* states = ap->GetDictionary("N");
  return states && states->GetCount() != 0;
}

// Whether a widget of the check box or radio has `state` as its on state.
bool HasOnState(PDF::IFieldButtonEx* button, const std::u16string& state) {
  for (uint32_t i = 0; i < button->GetWidgetCount(); ++i) {
    ISmartPtr<IStr> name = button->GetExportValue(i, false);
    if (name && state == name->GetText()) return true;
  }
  return false;
}

}  // namespace

int RunFill(int argc, char** argv) {
  if (argc < 4) return kUsageError;
  std::vector<Change> changes;
  bool reset = false, calculate = false, regenerate = false, incremental = false, xfa = false;
  for (int i = 4; i < argc; ++i) {
    const char* arg = argv[i];
    Change change;
    if ((std::strcmp(arg, "--set") == 0 || std::strcmp(arg, "--check") == 0 ||
         std::strcmp(arg, "--select") == 0) &&
        i + 1 < argc) {
      change.kind = arg[3] == 'e' && arg[4] == 't' ? 's' : arg[2] == 'c' ? 'c' : 'l';
      if (!SplitAssignment(argv[++i], change.name, change.value)) return kUsageError;
      changes.push_back(change);
    } else if (std::strcmp(arg, "--reset") == 0) {
      reset = true;
    } else if (std::strcmp(arg, "--calculate") == 0) {
      calculate = true;
    } else if (std::strcmp(arg, "--regenerate") == 0) {
      regenerate = true;
    } else if (std::strcmp(arg, "--incremental") == 0) {
      incremental = true;
    } else if (std::strcmp(arg, "--xfa") == 0) {
      xfa = true;
    } else {
      return kUsageError;
    }
  }
  ISmartPtr<PDF::CDoc> doc = OpenProtectedFile(argv[2]);
  PDF::CDocProps* props = doc->GetDom().GetDocProps();
  PDF::CFormFields* form = props->GetFormFields();
  if (!form) {
    if (!changes.empty()) {
      std::fprintf(stderr, "orvane: no such field: %s\n", changes[0].name.c_str());
      return kFailed;
    }
  } else {
    form->Load(false);
    // Values go through the fields' XFA bindings, and the packets are written back at save.
    if (xfa) form->SetXFAMode(1);
  }
  // Fields by full name; the later of two fields of one name wins, as the form finds them.
  std::map<std::u16string, PDF::IDictionary*> byName;
  std::vector<PDF::IDictionary*> order;
  if (form) {
    for (PDF::IDictionary* dictionary : form->GetFieldDictionaries()) {
      ISmartPtr<IStr> name = PDF::FieldOps::GetFullName(dictionary);
      if (name) byName[name->GetText()] = dictionary;
      order.push_back(dictionary);
    }
  }
  std::vector<PDF::IDictionary*> changed;
  auto markChanged = [&](PDF::IDictionary* dictionary) {
    for (PDF::IDictionary* d : changed)
      if (d == dictionary) return;
    changed.push_back(dictionary);
  };
  for (const Change& change : changes) {
    const auto found = byName.find(Utf16(change.name));
    if (found == byName.end()) {
      std::fprintf(stderr, "orvane: no such field: %s\n", change.name.c_str());
      return kFailed;
    }
    PDF::IFormField* field = PDF::CreateFieldObject(found->second);
    const std::u16string value = Utf16(change.value);
    // One --set is one change of the field, however many setters it takes: its widgets are
    // drawn once, when it is done.
    PDF::CFieldBase::CValueChange valueChange(dynamic_cast<PDF::CFieldBase*>(field));
    if (change.kind == 'l') {
      auto* choice = dynamic_cast<PDF::IFieldChoiceEx*>(field);
      if (!choice || !SelectIndexes(choice, change.value)) return kUsageError;
    } else if (auto* button = dynamic_cast<PDF::IFieldButtonEx*>(field)) {
      // A state no widget of a check box or radio has would be a value nothing shows: refused
      // before anything is written.
      if (value != u"Off" && button->GetButtonKind() != 1 && !HasOnState(button, value)) {
        std::fprintf(stderr, "orvane: %s has no state %s\n", change.name.c_str(), change.value.c_str());
        return kFailed;
      }
      if (value == u"Off") {
        for (uint32_t i = 0; i < button->GetWidgetCount(); ++i) button->SetChecked(i, false);
        button->SetValue(u"Off");
      } else {
        button->SetValue(value.c_str());
      }
    } else if (change.kind == 'c') {
      return kUsageError;
    } else if (auto* text = dynamic_cast<PDF::IFieldText*>(field)) {
      text->SetValue(value.c_str());
    } else if (auto* choice = dynamic_cast<PDF::IFieldChoiceEx*>(field)) {
      SetChoiceText(choice, value);
    } else {
      return kUsageError;
    }
    valueChange.Done();
    markChanged(found->second);
  }
  if (reset) {
    for (PDF::IDictionary* dictionary : order) {
      PDF::CreateFieldObject(dictionary)->ResetValue();
      markChanged(dictionary);
    }
  }
  if (calculate && form) form->Calculate();
  // The setters drew the widgets of every field they changed. A form that asks readers to draw
  // its widgets gets every widget drawn, so that the flag can go and all readers show what this
  // fill wrote.
  const bool redraw = form && form->GetNeedAppearances();
  const std::vector<PDF::IDictionary*> none;
  const std::vector<PDF::IDictionary*>& rebuild = regenerate || redraw ? order : none;
  bool allDrawn = true;
  for (PDF::IDictionary* dictionary : rebuild) {
    PDF::IFormField* field = PDF::CreateFieldObject(dictionary);
    for (ISmartPtr<PDF::IWidget> widget = field->GetFirstWidget(); widget;
         widget = field->GetNextWidget(widget.Get())) {
      // Buttons keep the state appearances of the file unless all are drawn again.
      ISmartPtr<PDF::IFormField> own = widget->GetWidgetField();
      auto* base = dynamic_cast<PDF::CFieldBase*>(own.Get());
      PDF::IDictionary* widgetDictionary = base ? base->GetWidgetDictionary() : nullptr;
      if (auto* button = dynamic_cast<PDF::IFieldButtonEx*>(own.Get());
          button && (regenerate || !HasAppearance(widgetDictionary)))
        button->SetNeedsAppearance(true);
      // A widget whose appearance cannot be drawn keeps the one it has; the others go on.
      try {
        widget->UpdateAppearance(false);
      } catch (const IException& e) {
        allDrawn = false;
        std::fprintf(
            stderr, "orvane: %s: appearance not built: %s\n",
            Utf8(ISmartPtr<IStr>(field->GetFullName()) ? field->GetFullName()->GetText() : u"").c_str(),
            EngineErrorText(e.GetCode()));
      }
      // A signature's look is its signer's: it is never drawn here.
      if (!dynamic_cast<PDF::IFieldSignature*>(own.Get()) && !HasAppearance(widgetDictionary))
        allDrawn = false;
    }
  }
  if (form && (regenerate || redraw) && allDrawn) form->SetNeedAppearances(false);
  const std::u16string out = Utf16(argv[3]);
  if (incremental)
    doc->SaveIncrementalFile(out.c_str());
  else
    doc->SaveFile(out.c_str());
  const std::string lines = FieldLines(props, changed);
  std::fputs(lines.c_str(), stdout);
  std::fflush(stdout);
  return 0;
}

}  // namespace Sample
}  // namespace TQ
