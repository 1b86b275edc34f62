#pragma once
// The common implementation of every annotation object: CAnnot<T> over the public interface T
// of the kind (IAnnot itself for kinds without a class of their own). The object is attached
// to its annotation dictionary, which holds its first reference; the kind classes derive from
// an instance and add the operations of their interface and their appearance builders.
//
// The object caches the colour last read and the appearance dictionary last handed out; it
// does not notice changes made to the dictionary behind its back.

#include <cstdint>
#include <memory>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/records/color_record.h"
#include "engine/foundation/records/date_record.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/annotations/annot_kinds.h"
#include "engine/pdf/annotations/appearance/rich_text.h"
#include "engine/pdf/content/xobjects/xobject_interfaces.h"
#include "engine/pdf/document/doc_object_t.h"
#include "engine/pdf/document/files/associated_files.h"
#include "engine/pdf/document/layers.h"
#include "engine/pdf/document/navigation/actions.h"

namespace TQ {
namespace PDF {

class IStreamObject;

// The operations shared by every instance, over the annotation dictionary.
namespace AnnotOps {
ISmartPtr<IStr> GetText(IDictionary* annot, const char* key);
// Null text raises ErrorInvalidUse; the same stored bytes change nothing. `dropRichText`
// removes "RC" when the text changes.
void SetText(IDictionary* annot, const char* key, const char16_t* text, bool dropRichText);
uint32_t GetFlags(IDictionary* annot);
void SetFlags(IDictionary* annot, uint32_t flags);
double GetOpacity(IDictionary* annot);
void SetOpacity(IDictionary* annot, double value);
ISmartPtr<ILayer> GetOptionalContent(IDictionary* annot);
void SetOptionalContent(IDictionary* annot, ILayer* layer);
int32_t GetStructParent(IDictionary* annot);
void SetStructParent(IDictionary* annot, int32_t index);
bool GetRect(IDictionary* annot, tq_rect& rect);
void SetRect(IDictionary* annot, const tq_rect& rect);
void Transform(IDictionary* annot, const tq_matrix& matrix);
bool GetDate(IDictionary* annot, const char* key, DateRecord& date);
void SetDate(IDictionary* annot, const char* key, const DateRecord& date);
ISmartPtr<IPDFActions> GetActions(IDictionary* annot, uint32_t trigger, uint32_t kind);
ISmartPtr<IPopup> GetPopup(IDictionary* annot);
// "C" read into `colour`: false (nothing to cache) for a one-element array without a number.
bool ReadColor(IDictionary* annot, ColorRecord& colour);
void WriteColor(IDictionary* annot, const ColorRecord& colour);
// The base appearance dictionary: the cached one, else "AP", else a new one that is not stored.
IDictionary* BaseAppearanceDict(IDictionary* annot, IDictionary*& cache, bool regenerate);
// Stores `normal` as "N" of the cached dictionary (made when there is none).
IDictionary* StoreNormalAppearance(IDictionary* annot, IDictionary*& cache, IStreamObject* normal);
}  // namespace AnnotOps

// The common PDF/A conversion of an annotation object (flags, CA, actions, AP, colour).
void ConvertAnnotToPDFA(IAnnot* annot, CConvert2PDFAContext* context);
// Makes `form` the normal appearance of `annot` (SetAppearance of every class that allows it).
void SetAnnotAppearance(IAnnot* annot, IDictionary*& cache, IXOForm* form, bool fitRect);
ISmartPtr<IXOForm> GetAnnotAppearance(IDictionary* annot);
int32_t VectorizeAnnotAppearances(IDictionary* annot, Content::CCompositeVectorizer* vectorizer);

template <class T>
class CAnnot : public CDocObjectT<T>, public IAnnotEx, public IMarkupOperations {
 public:
  static constexpr int32_t kKind = kAnnotObjectKind;

  // Attaches the object to `dictionary` (null: ErrorInvalidUse); `kind` is what GetSubtype
  // answers.
  CAnnot(IDictionary* dictionary, uint32_t kind) : CDocObjectT<T>(dictionary), m_kind(kind) {}

  int32_t GetType() const override { return kAnnotObjectKind; }

  // IAnnot
  uint32_t GetSubtype() override { return m_kind; }
  bool IsMarkup() override { return (GetSubtype() & kAnnotMarkupMask) != 0; }
  ISmartPtr<IStr> GetContents() override { return AnnotOps::GetText(Dict(), "Contents"); }
  void SetContents(const char16_t* text) override { AnnotOps::SetText(Dict(), "Contents", text, true); }
  ISmartPtr<IStr> GetName() override { return AnnotOps::GetText(Dict(), "NM"); }
  void SetName(const char16_t* text) override { AnnotOps::SetText(Dict(), "NM", text, false); }
  uint32_t GetFlags() override { return AnnotOps::GetFlags(Dict()); }
  void SetFlags(uint32_t flags) override { AnnotOps::SetFlags(Dict(), flags); }
  double GetOpacity() override { return AnnotOps::GetOpacity(Dict()); }
  void SetOpacity(double value) override { AnnotOps::SetOpacity(Dict(), value); }
  ISmartPtr<ILayer> GetOptionalContent() override { return AnnotOps::GetOptionalContent(Dict()); }
  void SetOptionalContent(ILayer* layer) override { AnnotOps::SetOptionalContent(Dict(), layer); }
  int32_t GetStructParent() override { return AnnotOps::GetStructParent(Dict()); }
  void SetStructParent(int32_t index) override { AnnotOps::SetStructParent(Dict(), index); }
  CAssociatedFiles* GetAssociatedFiles() override {
    if (!m_associatedFiles) m_associatedFiles = std::make_unique<CAssociatedFiles>(Dict());
    return m_associatedFiles.get();
  }
  bool GetRect(tq_rect& rect) override { return AnnotOps::GetRect(Dict(), rect); }
  void SetRect(const tq_rect& rect) override { AnnotOps::SetRect(Dict(), rect); }
  void Transform(const tq_matrix& matrix) override { AnnotOps::Transform(Dict(), matrix); }
  bool GetModDate(DateRecord& date) override { return AnnotOps::GetDate(Dict(), "M", date); }
  void SetModDate(const DateRecord& date) override { AnnotOps::SetDate(Dict(), "M", date); }
  // Links, popups and redactions draw their own appearances and take none from outside.
  void SetAppearance(IXOForm* form, bool fitRect) override {
    const uint32_t kind = GetSubtype();
    if (kind == AnnotKindLink || kind == AnnotKindPopup || kind == AnnotKindRedact)
      ThrowEngineError(ErrorInvalidUse);
    SetAnnotAppearance(this, m_appearance, form, fitRect);
  }
  ISmartPtr<IXOForm> GetAppearance() override { return GetAnnotAppearance(Dict()); }
  ISmartPtr<IPDFActions> GetActions(uint32_t trigger) override {
    return AnnotOps::GetActions(Dict(), trigger, GetSubtype());
  }

  // The markup operations
  ISmartPtr<IPopup> GetPopup() override { return AnnotOps::GetPopup(Dict()); }
  const ColorRecord* GetColor() override {
    if (m_hasColour) return &m_colour;
    ColorRecord colour{};
    if (!AnnotOps::ReadColor(Dict(), colour)) return nullptr;
    m_colour = colour;
    m_hasColour = true;
    return &m_colour;
  }
  void SetColor(const ColorRecord& colour) override {
    m_hasColour = false;
    AnnotOps::WriteColor(Dict(), colour);
  }
  ISmartPtr<IStr> GetTitle() override { return AnnotOps::GetText(Dict(), "T"); }
  void SetTitle(const char16_t* text) override { AnnotOps::SetText(Dict(), "T", text, false); }
  ISmartPtr<IStr> GetSubject() override { return AnnotOps::GetText(Dict(), "Subj"); }
  void SetSubject(const char16_t* text) override { AnnotOps::SetText(Dict(), "Subj", text, false); }
  // Made on first request and kept with the object.
  CRichText* GetRichText() override {
    if (!m_richText) m_richText = std::make_unique<CRichText>(Dict(), false);
    return m_richText.get();
  }
  bool GetCreationDate(DateRecord& date) override { return AnnotOps::GetDate(Dict(), "CreationDate", date); }

  // IAnnotEx
  IDictionary* GetAppearanceDict(bool regenerate) override {
    if (!regenerate || !BuildsOwnAppearance())
      return AnnotOps::BaseAppearanceDict(Dict(), m_appearance, regenerate);
    IStreamObject* normal = BuildAppearance();
    if (!normal) return nullptr;
    return AnnotOps::StoreNormalAppearance(Dict(), m_appearance, normal);
  }
  ISmartPtr<IRefObject> CreateControl() override { return nullptr; }
  void ConvertToPDFA(CConvert2PDFAContext* context) override { ConvertAnnotToPDFA(this, context); }
  int32_t VectorizeAppearances(Content::CCompositeVectorizer* vectorizer) override {
    return VectorizeAnnotAppearances(Dict(), vectorizer);
  }

 protected:
  IDictionary* Dict() const { return this->CDocObjectT<T>::GetDictionary(); }
  // The appearance dictionary last handed out, or null.
  IDictionary*& AppearanceCache() { return m_appearance; }

  // The kind classes that draw their own appearance answer true and build the normal
  // appearance stream from the annotation's properties (null when nothing can be drawn).
  virtual bool BuildsOwnAppearance() { return false; }
  virtual IStreamObject* BuildAppearance() { return nullptr; }

 private:
  uint32_t m_kind;
  IDictionary* m_appearance = nullptr;
  ColorRecord m_colour{};
  bool m_hasColour = false;
  std::unique_ptr<CAssociatedFiles> m_associatedFiles;
  std::unique_ptr<CRichText> m_richText;
};

}  // namespace PDF
}  // namespace TQ
