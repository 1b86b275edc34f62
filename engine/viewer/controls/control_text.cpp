#include "engine/viewer/controls/control_text.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/foundation/text/utf8.h"
#include "engine/os/locale.h"
#include "engine/pdf/annotations/appearance/rich_text.h"
#include "engine/pdf/forms/fields/field_object.h"
#include "engine/pdf/forms/fields/field_util.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/forms/xfa/xfa_document.h"
#include "engine/pdf/forms/xfa/xfa_field.h"
#include "engine/xhtml/richtext/xhtml_text.h"

namespace TQ::Controls {
namespace {

// The width of the scroll track in units of the widget scale.
constexpr double kScrollTrackWidth = 10;

tq_rect Through(const tq_rect& rect, const tq_matrix& matrix) {
  tq_rect out = rect;
  matrix.TransformRect(out);
  return out;
}

tq_rect Deflated(const tq_rect& rect, double by) {
  const double w = std::max(rect.width - 2 * by, 0.0), h = std::max(rect.height - 2 * by, 0.0);
  return {rect.x + by, rect.y + by, w, h};
}

// The whole text as a number; false when it holds no digit or anything a number does not.
bool ReadNumber(const WString& text, double& value) {
  if (text.find_first_of(u"0123456789") == WString::npos) return false;
  const std::string narrow = Utf16ToUtf8<std::string>(text);
  char* end = nullptr;
  value = std::strtod(narrow.c_str(), &end);
  return end && *end == '\0' && end != narrow.c_str();
}

}  // namespace

CControlText::CControlText(PDF::IWidget* widget, bool comboEdit, bool readOnly)
    : CControlWidget<IControlTextBox>(widget),
      CTextEditor(readOnly, static_cast<IRefObject*>(widget), false),
      m_comboEdit(comboEdit) {
  if (widget) {
    ISmartPtr<PDF::IFormField> field = widget->GetWidgetField();
    m_field.Assign(dynamic_cast<PDF::IFieldText*>(field.Get()));
  }
  if (comboEdit) {
    m_multiline = m_wordWrap = false;
  } else if (m_field) {
    m_multiline = m_wordWrap = m_field->IsMultiline();
    // A maximum beyond what the editor ever holds is no limit.
    const uint32_t maxLength = m_field->GetMaxLen();
    m_maxLength = maxLength == 0 || maxLength > static_cast<uint32_t>(kMaxTextLength)
                      ? -1
                      : static_cast<int32_t>(maxLength);
    m_doNotScroll = m_field->IsDoNotScroll();
    m_readOnly = m_readOnly || m_field->IsReadOnly();
    m_password = m_field->IsPassword();
  }
  const WidgetLook& look = GetLook();
  SetFont(look.fontFamily, look.requestedFontSize);
  SetLineFactors(m_multiline ? 1.5 : look.lineHeight, look.ascent);
  m_horizontalAlign = look.quadding == 1 ? 2 : (look.quadding == 2 ? 3 : 1);
  ConfigureXFA();
}

CControlText::~CControlText() = default;

void CControlText::ConfigureXFA() {
  auto* fieldEx = dynamic_cast<PDF::IFormFieldEx*>(m_field.Get());
  PDFXFA::IField* xfa = fieldEx ? fieldEx->GetXFAField() : nullptr;
  if (!xfa) return;
  const int32_t kind = xfa->GetFieldKind();
  if (kind == PDFXFA::KindPassword) {
    if (auto* password = dynamic_cast<PDFXFA::IFieldPassword*>(xfa))
      SetMaskCharacter(password->GetPasswordChar());
    m_xfaKind = kind;
    return;
  }
  if (kind != PDFXFA::KindText && kind != PDFXFA::KindNumeric) return;
  PDF::CFormFields* form = PDF::FormOf(fieldEx->GetFieldDictionary());
  PDFXFA::CDocument* document = form ? form->GetXFADocument() : nullptr;
  if (!document) return;
  ISmartPtr<OS::ILocale> locale = document->GetLocale();
  if (!locale) return;
  m_xfaKind = kind;
  // The field formats in its own locale when it names one; the editor follows it, so that what
  // the editor commits is what the field reads.
  m_xfaLocaleName = GetRefStringText(xfa->GetLocaleName().Get());
  WString display, edit;
  xfa->GetFormatPicture(display);
  xfa->GetEditPicture(edit);
  m_xfaShowsRaw = display.empty();
  if (kind == PDFXFA::KindText) {
    SetDisplayPicture(display);
    SetFormatter(PDFXFA::CreateXFAFormatter(locale.Get()));
    if (!edit.empty()) {
      std::unique_ptr<PDFXFA::IMaskedInput> mask = PDFXFA::CreateMaskedInput(&m_text, false);
      mask->SetPicture(edit.c_str(), locale.Get());
      SetInputMask(std::move(mask));
    }
    return;
  }
  const WString pattern = GetRefStringText(locale->GetNumberPattern(1).Get());
  if (display.empty()) display = pattern;
  if (edit.empty()) edit = pattern;
  SetDisplayPicture(display);
  std::unique_ptr<PDFXFA::IMaskedInput> mask = PDFXFA::CreateMaskedInput(&m_text, true);
  mask->SetPicture(edit.c_str(), locale.Get());
  SetInputMask(std::move(mask));
  SetFormatter(PDFXFA::CreateXFAFormatter(locale.Get()));
  SetInsertMode(true);
}

WString CControlText::MaskedValue() {
  PDFXFA::IMaskedInput* mask = GetInputMask();
  PDFXFA::IFormatter* formatter = GetFormatter();
  if (!mask->IsComplete()) return WString();
  const WString& picture = GetDisplayPicture();
  const char16_t* locale = m_xfaLocaleName.empty() ? nullptr : m_xfaLocaleName.c_str();
  WString shown;
  if (m_xfaKind == PDFXFA::KindNumeric) {
    // A sign or a radix alone is no number yet.
    double number = 0;
    if (!formatter || !ReadNumber(m_text, number)) return WString();
    formatter->FormatNumber(shown, number, picture.c_str(), locale);
    // A field without a picture of its own keeps the text it is given as its number: it gets
    // the number back in the form the description stores.
    if (m_xfaShowsRaw && !shown.empty()) {
      WString raw;
      formatter->ParseNumber(raw, shown.c_str(), picture.c_str(), locale);
      shown = raw;
    }
    return shown;
  }
  if (!formatter || picture.empty()) return m_text;
  formatter->FormatText(shown, m_text.c_str(), picture.c_str(), locale);
  return shown;
}

void CControlText::SetActive(bool active, Viewer::IViewerEvents* sink) {
  if (!m_active && active) {
    // Reactivation reloads the field: what was typed and not committed is dropped.
    m_loaded = false;
    m_text.clear();
    m_caret = m_anchor = m_activeEnd = 0;
    m_sink = nullptr;
    m_richValue = nullptr;
    ClearBox();
  }
  Activate(active, sink);
  m_active = active;
}

void CControlText::LoadValue() {
  WString value = m_field ? GetRefStringText(m_field->GetValue().Get()) : WString();
  WString text = EditorText(value);
  if (text.size() > static_cast<size_t>(kMaxTextLength)) text.resize(kMaxTextLength);
  // The field shows its display form; the editor holds the edit form, which the mask shows in
  // its own picture. A value the picture does not read stays as it was shown.
  if (PDFXFA::IFormatter* formatter = GetFormatter();
      formatter && !text.empty() && !GetDisplayPicture().empty()) {
    const char16_t* locale = m_xfaLocaleName.empty() ? nullptr : m_xfaLocaleName.c_str();
    WString edit;
    const bool read = m_xfaKind == PDFXFA::KindNumeric
                          ? formatter->ParseNumber(edit, text.c_str(), GetDisplayPicture().c_str(), locale)
                          : formatter->ParseText(edit, text.c_str(), GetDisplayPicture().c_str(), locale);
    if (read) text = edit;
  }
  m_sink = nullptr;
  m_richValue = nullptr;
  if (m_field && m_field->IsRichText()) {
    try {
      PDF::CRichText* accessor = m_field->GetRichText();
      if (accessor && accessor->GetRichContents()) {
        m_richValue = accessor->CreateRichTextDocument();
        if (m_richValue) {
          const WString rich = EditorText(GetRefStringText(m_richValue->GetText().Get()));
          if (!SameEditorText(rich, text)) {
            m_richValue->Delete(0, m_richValue->GetLength());
            m_richValue->InsertText(0, text, nullptr);
          }
          m_sink = ISmartPtr<XHTML::IRichText>(m_richValue.Get());
        }
      }
    } catch (const CException&) {
      // Damaged rich contents cost the styles only: the plain value is edited.
      m_richValue = nullptr;
      m_sink = nullptr;
    }
  }
  SetText(text, false);
  ClearModified();
}

void CControlText::Layout(IControlRenderer* renderer) {
  if (!m_comboEdit) {
    CControlWidget<IControlTextBox>::Layout(renderer);
    tq_matrix inverse;
    if (!m_appearance.GetInverse(inverse)) inverse = tq_matrix();
    const tq_rect page = WidgetPageRect(GetWidget(), m_view);
    m_rects[PartWidget] = Through(Through(page, m_view), inverse);
    m_rects[PartInner] = Through(Through(Deflated(page, GetLook().borderWidth), m_view), inverse);
  }
  if (!m_loaded && m_field) {
    LoadValue();
    m_loaded = true;
  }
  CTextEditor::Layout(renderer, m_rects[PartInner], GetLook().plainBorderWidth, m_widgetScale, m_active,
                      m_appearance);
  m_rects[PartEditorBox] = m_box;
  m_rects[PartScrollThumb] = m_rects[PartScrollTrack] = tq_rect{0, 0, 0, 0};

  ITextLayout* layout = GetLayout();
  if (!layout || !m_multiline || m_doNotScroll) return;
  const double textHeight = layout->GetSize().height;
  const double boxHeight = m_box.height;
  if (!(textHeight > boxHeight) || !(textHeight > 0)) return;
  const tq_rect& widgetRect = m_rects[PartWidget];
  tq_rect track{widgetRect.x + widgetRect.width, widgetRect.y, kScrollTrackWidth * m_widgetScale,
                widgetRect.height};
  const double offset = std::clamp(m_scrollY, 0.0, textHeight - boxHeight);
  m_rects[PartScrollTrack] = track;
  m_rects[PartScrollThumb] = tq_rect{track.x, track.y + track.height * offset / textHeight, track.width,
                                     track.height * boxHeight / textHeight};
}

void CControlText::SetGeometry(const tq_rect& rect, const tq_matrix& matrix, IControlRenderer* renderer,
                               double scale, double widgetScale, bool active) {
  m_rects[PartWidget] = m_rects[PartInner] = rect;
  m_box = rect;
  m_appearance = matrix;
  m_scale = scale;
  if (widgetScale != 0) m_widgetScale = widgetScale;
  m_active = active;
  m_loaded = true;
  Layout(renderer);
}

void CControlText::GetPartRect(int32_t part, tq_rect& rect) {
  rect = part >= 0 && part < PartCount ? m_rects[part] : tq_rect{0, 0, 0, 0};
}

void CControlText::GetBox(tq_rect& box) { box = Through(m_rects[PartWidget], m_appearance); }

bool CControlText::HitTest(double x, double y) {
  if (!IsVisible()) return false;
  tq_point point{x, y};
  tq_matrix inverse;
  if (m_appearance.GetInverse(inverse)) inverse.TransformPoint(point);
  const tq_rect& bounds = m_rects[PartWidget];
  return point.x >= bounds.x && point.y >= bounds.y && point.x <= bounds.x + bounds.width &&
         point.y <= bounds.y + bounds.height;
}

void CControlText::Commit(bool) {
  if (!m_loaded || !m_field || m_field->IsReadOnly() || !GetLayout()) return;
  // A masked editor left as it was loaded keeps the field's value, even one its pictures do
  // not read: only typed text goes through the mask.
  if (GetInputMask() && !IsModified()) return;
  PadEmptyLines();
  if (!m_multiline) std::replace(m_text.begin(), m_text.end(), u'\r', u' ');
  const WString value = GetInputMask() ? MaskedValue() : m_text;
  ISmartPtr<IStr> current = m_field->GetValue();
  if (!current && value.empty()) return;
  if (current && EditorText(GetRefStringText(current.Get())) == value) return;
  // The value and its rich form are one change: the widgets are drawn once, with both.
  PDF::CFieldBase::CValueChange change(dynamic_cast<PDF::CFieldBase*>(m_field.Get()));
  m_field->SetValue(value.c_str());
  if (m_richValue && GetInputMask()) {
    m_richValue->Delete(0, m_richValue->GetLength());
    m_richValue->InsertText(0, value, nullptr);
  }
  if (m_richValue)
    if (PDF::CRichText* accessor = m_field->GetRichText()) accessor->StoreRichTextDocument(m_richValue.Get());
  change.Done();
  ClearModified();
}

}  // namespace TQ::Controls
