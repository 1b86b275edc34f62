// Takes the input as the objects of a form: the parts between lines "%%" become objects 5, 6 ...;
// object 4 is the AcroForm (its Fields list every input object), and the page lists every input
// object among its annotations. The form is loaded (repaired and collected), every field is read
// through the tree and its field object, every field's value is set and its appearances built,
// the tree is walked and edited, the calculation order walked, and the document saved. Any
// engine error is an acceptable answer; a crash, hang, sanitizer report or unbounded memory is
// not.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/forms/calculation_order.h"
#include "engine/pdf/forms/fields/field_interfaces.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/forms/form_tree.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "fuzz/dom_input.h"
#include "fuzz/fuzz_step.h"
#include "tests/common/make_pdf.h"

using namespace TQ;
using namespace TQ::PDF;

namespace {

using Fuzz::Step;

std::string File(std::string_view input) {
  std::vector<std::string> parts;
  for (size_t start = 0; start <= input.size() && parts.size() < 64;) {
    const size_t end = input.find("\n%%\n", start);
    parts.emplace_back(
        input.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 4;
  }
  std::string refs;
  for (size_t i = 0; i < parts.size(); ++i) refs += std::to_string(i + 5) + " 0 R ";
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [" + refs + "] >>",
      "<< /Fields [" + refs + "] /CO [" + refs + refs + "] /DA (/Helv 0 Tf 0 g) >>",
  };
  objects.insert(objects.end(), parts.begin(), parts.end());
  return Testing::MakePdf(objects);
}

void ReadField(IFormField* field) {
  Step([&] { field->GetPartialName(); });
  Step([&] { field->GetParent(); });
  Step([&] { field->GetFieldType(); });
  Step([&] { field->IsReadOnly(); });
  Step([&] {
    for (ISmartPtr<IWidget> widget = field->GetFirstWidget(); widget;
         widget = field->GetNextWidget(widget.Get()))
      widget->GetFlags();
  });
  if (auto* text = dynamic_cast<IFieldText*>(field)) Step([&] { text->GetValue(); });
  if (auto* choice = dynamic_cast<IFieldChoice*>(field)) {
    Step([&] {
      const uint32_t count = choice->GetOptionCount();
      for (uint32_t i = 0; i < count && i < 64; ++i) choice->GetOptionText(i, true);
      choice->GetTopIndex();
      choice->GetSelectedIndex();
    });
  }
  if (auto* button = dynamic_cast<IFieldButton*>(field)) {
    Step([&] {
      const uint32_t count = button->GetWidgetCount();
      for (uint32_t i = 0; i < count && i < 64; ++i) button->IsChecked(i);
    });
  }
}

// Sets the field's value by its kind, then rebuilds the appearance of each of its widgets.
void SetField(IFormField* field) {
  if (auto* text = dynamic_cast<IFieldText*>(field)) {
    Step([&] { text->SetValue(u"fuzz\rvalue \u00e9\u0416"); });
    Step([&] { text->SetComb(true); });
    Step([&] { text->SetDataPrep(!text->IsDataPrep()); });
  }
  if (auto* choice = dynamic_cast<IFieldChoiceEx*>(field)) {
    Step([&] {
      const uint32_t count = choice->GetOptionCount();
      for (uint32_t i = 0; i < count && i < 8; ++i) choice->SetOptionSelected(i, i % 2 == 0);
      choice->SelectByText(u"fuzz");
      if (count) choice->SetTopIndex(count - 1);
    });
  }
  if (auto* button = dynamic_cast<IFieldButtonEx*>(field)) {
    Step([&] {
      const uint32_t count = button->GetWidgetCount();
      for (uint32_t i = 0; i < count && i < 8; ++i) button->SetChecked(i, i % 2 == 0);
      button->SetValue(u"Off");
      button->SetNeedsAppearance(true);
    });
  }
  Step([&] {
    uint32_t widgets = 0;
    for (ISmartPtr<IWidget> widget = field->GetFirstWidget(); widget && widgets < 8;
         widget = field->GetNextWidget(widget.Get()), ++widgets) {
      Step([&] { widget->UpdateAppearance(false); });
      Step([&] { widget->UpdateAppearance(true); });
    }
  });
  Step([&] { field->ResetValue(); });
}

// Walks the tree from `node` by GetKid, a bounded number of nodes.
void WalkTree(IFormGroupNodeEx* node, uint32_t& budget, uint32_t depth) {
  if (depth > 32) return;
  uint32_t count = 0;
  Step([&] { count = node->GetKidCount(); });
  for (uint32_t i = 0; i < count && budget > 0; ++i) {
    --budget;
    ISmartPtr<IFormNode> kid;
    Step([&] { kid = node->GetKid(i); });
    if (!kid) continue;
    Step([&] { kid->GetFullName(); });
    if (kid->IsTerminal() == 0) WalkTree(static_cast<IFormGroupNodeEx*>(kid.Get()), budget, depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  const std::string bytes = File(std::string_view(reinterpret_cast<const char*>(data), size));
  ISmartPtr<IStream> input;
  CDom dom;
  if (!Fuzz::LoadDom(dom, input, bytes)) return 0;
  CFormFields* form = nullptr;
  Step([&] { form = dom.GetDocProps()->GetFormFields(); });
  if (!form) return 0;
  const uint32_t count = form->GetFieldCount();
  std::vector<WString> names;
  for (uint32_t i = 0; i < count && i < 256; ++i) {
    ISmartPtr<IFormField> field;
    Step([&] { field = form->GetField(i); });
    WString name;
    bool named = false;
    Step([&] { named = FormTree::GetFullName(form->GetFieldDictionaries()[i], name); });
    if (named) names.push_back(name);
    if (field) ReadField(field.Get());
    if (field) SetField(field.Get());
  }
  uint32_t budget = 512;
  WalkTree(form, budget, 0);
  for (const WString& name : names) {
    Step([&] { form->FindNode(name.c_str()); });
    Step([&] { form->FindFieldIndex(name.c_str()); });
  }
  Step([&] {
    ICalculationOrder* co = form->GetCalculationOrder();
    uint32_t steps = 0;
    for (ISmartPtr<IFormField> f = co->CalcOrderGetFirst(); f && steps < 256;
         f = co->CalcOrderGetNext(f.Get()))
      ++steps;
  });
  Step([&] { form->Calculate(); });
  // Edits: a new field, a rename, moves and removals.
  Step([&] { form->CreateField(FieldKindText, u"fuzz.new.field"); });
  if (!names.empty()) {
    Step([&] { form->RenameNode(names[0].c_str(), u"renamed"); });
    Step([&] { form->GroupKid(0, u"grouped"); });
    Step([&] { form->RemoveField(names.back().c_str()); });
  }
  Step([&] { form->RemoveKid(0); });
  Step([&] { form->Load(true); });
  Step([&] {
    ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
    ISmartPtr<IStream> saved(out.Get());
    dom.Save(saved, false);
  });
  return 0;
}
