#include "engine/pdf/forms/fields/widget_text.h"

#include <algorithm>
#include <cmath>

#include "engine/fonts/pdf/font.h"
#include "engine/fonts/pdf/standard_font_metrics.h"
#include "engine/foundation/errors.h"
#include "engine/pdf/forms/fields/widget_appearance.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"

namespace TQ {
namespace PDF {

namespace {

std::string_view NameOf(IName* name) {
  return name ? std::string_view(name->GetValue().data(), name->GetValue().size()) : std::string_view();
}

// The bounding boxes' bottom and top of the standard families, as fractions of the size.
bool StandardBoundingBox(std::string_view base, double& bottom, double& top) {
  struct Family {
    const char* prefix;
    double bottom, top;
  };
  static constexpr Family kFamilies[] = {{"Helvetica", -0.225, 0.931},   {"Arial", -0.225, 0.931},
                                         {"Times", -0.218, 0.898},       {"Courier", -0.25, 0.805},
                                         {"ZapfDingbats", -0.143, 0.82}, {"Symbol", -0.293, 1.01}};
  for (const Family& family : kFamilies) {
    if (!base.starts_with(family.prefix)) continue;
    bottom = family.bottom;
    top = family.top;
    return true;
  }
  return false;
}

std::string_view WithoutSubsetTag(std::string_view name) {
  if (name.size() > 7 && name[6] == '+' &&
      std::all_of(name.begin(), name.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; }))
    return name.substr(7);
  return name;
}

}  // namespace

CWidgetFont::CWidgetFont(IDictionary* form, IDictionary* anyObject, std::string_view name, bool checkBox)
    : m_name(name.empty() ? std::string_view(checkBox ? "ZaDb" : "Helv") : name) {
  if (!anyObject) ThrowEngineError(ErrorInvalidParam);
  IDictionary* dr = form ? form->GetDictionary("DR") : nullptr;
  IDictionary* fonts = dr ? dr->GetDictionary("Font") : nullptr;
  m_dictionary = fonts ? fonts->GetDictionary(m_name) : nullptr;
  if (!m_dictionary && form) {
    // The form adds the standard font that stands for the name to its resources, so that every
    // widget naming it shares one font dictionary.
    CFormFields* fields = CFormFields::FromDictionary(form);
    if (ISmartPtr<CFont> made = fields->GetOrCreateResourceFont(m_name.c_str(), nullptr, checkBox, true)) {
      m_dictionary = made->GetDictionary();
      const AString resource = fields->GetResourceFontName(m_dictionary);
      if (!resource.empty()) m_name = resource;
    }
  }
  m_fromForm = m_dictionary != nullptr;
  if (!m_dictionary) {
    // Without a form a standard font of the appearance's own stands in.
    IObjectFactory* factory = anyObject->GetObjectFactory();
    const bool dingbats = checkBox || m_name == "ZaDb";
    IDictionary* made = factory->CreateDictionary(nullptr, false);
    made->Set("Type", factory->CreateName("Font", true, false));
    made->Set("Subtype", factory->CreateName("Type1", true, false));
    made->Set("BaseFont", factory->CreateName(dingbats ? "ZapfDingbats" : "Helvetica", true, false));
    if (!dingbats) made->Set("Encoding", factory->CreateName("WinAnsiEncoding", true, false));
    m_dictionary = made;
  }
  m_font = CFont::FromDictionary(m_dictionary);
  const std::string_view base = WithoutSubsetTag(NameOf(m_dictionary->GetName("BaseFont")));
  double ascent = 0, descent = 0;
  const StandardFontMetrics* standard = FindStandardFontMetrics(base);
  if (m_font->GetAscentDescent(ascent, descent) && std::isfinite(ascent) && std::isfinite(descent) &&
      ascent - descent > 0) {
    m_hasMetrics = true;
  } else if (standard) {
    ascent = standard->ascent;
    descent = standard->descent;
    m_hasMetrics = true;
  }
  m_ascent = ascent;
  m_descent = descent > 0 ? -descent : descent;
  StandardBoundingBox(standard ? std::string_view(standard->widths->face) : base, m_bboxBottom, m_bboxTop);
  IDictionary* descriptor = m_font->GetDescriptor();
  if (IArray* bbox = descriptor ? descriptor->GetArray("FontBBox") : nullptr; bbox && bbox->GetCount() == 4) {
    INumeric* bottom = bbox->GetNumericAt(1);
    INumeric* top = bbox->GetNumericAt(3);
    const double b = bottom ? bottom->GetReal() / 1000 : 0, t = top ? top->GetReal() / 1000 : 0;
    if (std::isfinite(b) && std::isfinite(t) && t - b > 0) {
      m_bboxBottom = std::min(b, t);
      m_bboxTop = std::max(b, t);
    }
  }
}

bool CWidgetFont::GetAscentDescent(double& ascent, double& descent) const {
  if (!m_hasMetrics) return false;
  ascent = m_ascent;
  descent = m_descent;
  return true;
}

double CWidgetFont::BoundingHeight() const { return m_bboxTop - m_bboxBottom; }

AString WidgetFontName(const WidgetDesign& design, std::string_view name, bool checkBox) {
  // Without a form, the appearance's own standard font: the symbol font for check boxes.
  if (!design.form) return AString(checkBox ? "ZaDb" : name.empty() ? "Helv" : name);
  return CWidgetFont(design.form, design.widget, name, checkBox).Name();
}


}  // namespace PDF
}  // namespace TQ
