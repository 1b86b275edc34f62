#pragma once
// The document object of a form XObject: box, matrix, parsed content and resource set of a
// form stream, and copies of the form within and between documents.

#include <cstdint>
#include <memory>

#include "engine/content/model/rich_content_provider.h"
#include "engine/pdf/content/xobjects/xobject_interfaces.h"
#include "engine/pdf/document/doc_object_t.h"

namespace TQ {
struct tq_rect;
namespace Content {
class IRichContentEx;
}
namespace PDF {

class IStreamObject;
class CContentResources;
namespace Content {
class CContentStream;
}

class CXOForm;

// The form as the provider of its rich content: geometry, loading from the form's content, what
// may be placed in it and new forms of its document. It lives inside the form and is counted
// with it.
class CFormRCProvider final : public ::TQ::Content::IRichContentProvider {
 public:
  explicit CFormRCProvider(CXOForm* form) : m_form(form) {}
  CFormRCProvider(const CFormRCProvider&) = delete;
  CFormRCProvider& operator=(const CFormRCProvider&) = delete;

  int32_t GetType() const override { return ::TQ::Content::ProviderPDF; }
  int32_t AddRef() override;
  int32_t Release() override;
  bool GetPageBox(tq_rect& box) override;
  void GetMatrix(tq_matrix& matrix) override;
  void GetPlacementMatrix(tq_matrix& matrix) override;
  int32_t ReleaseNotice() override;
  void Load(::TQ::Content::IRichContentEx* content) override;
  bool Accepts(IRichContentProvider* other) override;
  ISmartPtr<IRefObject> AddPageFrom(IRefObject* object, uint32_t formatFlags) override;
  ISmartPtr<IRefObject> AddPage(double width, double height, uint32_t formatFlags) override;
  ::TQ::Content::CRCHolder* GetHolder() override { return nullptr; }
  IRefObject* GetDocument() override;
  int32_t GetPageIndex() override { return -1; }
  ::TQ::Content::IAutoText* GetAutoTextInfo() override;
  int32_t ProviderCommand(int32_t) override { return 0; }
  // The form itself, so that placed contents find the form they show.
  IRefObject* GetBackingObject() override;
  void Commit(uint32_t) override {}
  IRefObject* GetBackingDocument() override { return nullptr; }
  bool SetPageBox(double width, double height, double dx, double dy) override;
  // The document's scratch content.
  ::TQ::Content::IRichContentEx* GetClipboard() override;

 private:
  CXOForm* m_form;
};

class CXOForm final : public CDocObjectT<IXOFormEx> {
 public:
  static constexpr int32_t kKind = 13;

  // The form object of `stream`, made and attached on first request; null for null. No
  // reference is added.
  static CXOForm* FromStream(IStreamObject* stream);
  // Attaches itself to `stream` (ErrorInvalidParam for a dictionary that is no stream);
  // callers go through FromStream.
  explicit CXOForm(IDictionary* stream);

  int32_t GetType() const override { return kKind; }
  IDictionary* GetDictionary() const override { return CDocObjectT::GetDictionary(); }
  IStreamObject* GetStream() const;

  // IImageObject
  bool IsImage() override { return false; }
  IRefObject* GetOC() override;
  void SetOC(IRefObject* layer) override;
  int32_t GetStructParent() override;
  void SetStructParent(int32_t value) override;
  CAssociatedFiles* GetAssociatedFiles() override;
  IImageObject* CopyToDocument(IDOMService* target) override;

  // ICompositeImage
  bool GetBBox(tq_rect& box) override;
  void SetBBox(const tq_rect& box) override;
  void GetMatrix(tq_matrix& matrix) override;
  void SetMatrix(const tq_matrix& matrix) override;
  void GetPageMatrix(tq_matrix& matrix, int32_t rotation, double resolution, double zoom, double dx,
                     double dy) override;
  int32_t DrawToContext(Graphics::IDrawingContext* context, const tq_matrix* matrix, uint32_t flags) override;
  Graphics::IBitmapDataEx* RenderBitmap(uint32_t background, const tq_matrix* matrix,
                                        uint32_t flags) override;
  ICompositeImage* Duplicate(bool deep) override;
  void UpdateAutoText(int32_t pageIndex, ::TQ::Content::IAutoText* source) override;
  ::TQ::Content::IRichContent* GetRichContent(int32_t mode) override;
  void ConvertTextToOutlines(uint32_t options) override;
  IRawProps* GetPieceInfo(const char16_t* application, bool create) override;
  void SetStructParents(int32_t value) override;

  // IXOForm
  IResources* GetResources(bool create) override;
  Content::IContentStream* GetContentStream() override;

  // IXOFormEx
  void ConvertTextToOutlinesWith(IRefObject* parameters, IResources* resources) override;
  ::TQ::Content::IRichContent* CreateRichContent() override;
  IXOFormEx* CopyTo(IDOMService* target, bool deep) override;
  int32_t CommitRichContent(uint32_t arguments) override;
  int32_t ConvertToPDFA(CConvert2PDFAContext* context) override;
  bool UpdateAutoTextWith(::TQ::Content::IAutoText* source, IResources* fallback, int32_t pageIndex) override;
  void CStoRC(::TQ::Content::IRichContent* richContent, int32_t mode) override;
  void RCtoCS(::TQ::Content::IRichContent* richContent, uint32_t options) override;
  void SetPageBox(double width, double height, double dx, double dy) override;

  ::TQ::Content::IRichContentProvider* GetRichContentProvider() { return &m_provider; }
  // Releases the rich content after writing its edits back.
  void DestroyRichContent();
  // Only the form's reference to its rich content is left: its edits are written back.
  void NoticeRichContentRelease();
  // True unless placing `object` (a page or form of the same document) in this form would make
  // the form show itself.
  bool CanPlace(IRefObject* object);

  // IDocObject: the parsed content, the resource set and the rich content.
  bool IsModified() override;
  // Writes modified content back (FlateDecode unless the form names filters), then flushes
  // the resource set.
  void Flush() override;
  // Nothing without 0x02; with 0x01 modified content is written back and dropped; then the
  // resource set is compacted with the same flags.
  void Compact(uint32_t flags) override;
  // The rich content lets go of what it places: forms drawing each other keep each other's
  // contents (and, through unresolved placements, each other) alive otherwise.
  void ReleaseForClose() override;

 private:
  ~CXOForm() override;

  void WriteContent();
  // Writes `richContent` as the form's content and resources (not yet as stream data).
  void WriteRichContent(::TQ::Content::IRichContentEx* richContent, uint32_t options);
  void FireEvent(int32_t code);
  ::TQ::Content::IRichContentEx* CreateRichContentObject(int32_t mode);

  ISmartPtr<Content::CContentStream> m_content;
  ISmartPtr<CContentResources> m_resources;
  std::unique_ptr<CAssociatedFiles> m_associatedFiles;
  ISmartPtr<::TQ::Content::IRichContentEx> m_rich;
  CFormRCProvider m_provider{this};
  bool m_committing = false;
  bool m_releasing = false;
  // The conversion left out part of the content (text): writing it back would lose it.
  bool m_richIncomplete = false;
};

// A new empty form XObject in `document` with the box `box` ("Type" /XObject, "Subtype"
// /Form). No reference is added: the stream keeps the object.
CXOForm* CreateFormXObject(IDOMService* document, const tq_rect& box);

}  // namespace PDF
}  // namespace TQ
