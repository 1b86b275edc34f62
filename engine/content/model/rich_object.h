#pragma once
// What every drawable element of a rich content shares: the kind codes, the object interfaces,
// the holder view of objects that keep outside references, and the common state and operations
// implemented once for every kind interface.

#include <cstdint>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/text/ref_string.h"

namespace TQ {
namespace PDF::Content {
class IPDFExtState;
}
namespace Viewer {
class IUndoOperation;
}
namespace Content {

class IPath;
class IMarkInfoEx;
class IRichCollectionEx;
class IRichContentEx;

enum RichObjectKind : int32_t {
  RichObjectBase = 0,
  RichObjectGroup = 1,
  RichObjectVector = 2,
  RichObjectRaster = 4,
  RichObjectText = 8,
  RichObjectComposite = 16,
};

// Internal flag bits (the high half of an object's flags).
enum RichInternalFlags : uint32_t {
  RichFlagRemoved = 0x00010000,
  RichFlagGroupBit = 0x00100000,
  RichFlagInlineImage = 0x00400000,
};

// Walks of the object tree go no deeper than this many levels of groups and placed contents;
// what lies deeper is left out, so that no walk can exhaust the stack.
constexpr uint32_t kMaxRichNesting = 256;

// The view through which a content releases what an arena object holds by counted reference.
class IDataEx {
 public:
  virtual void Clear() = 0;
  virtual IRefObject* GetData() = 0;
  virtual void SetData(IRefObject* data) = 0;

 protected:
  ~IDataEx() = default;
};

class IRichObjectEx;

class IRichObject {
 public:
  virtual int32_t GetType() = 0;
  // The extended view of the same object; null for a root's own view.
  virtual IRichObjectEx* GetExtended() = 0;
  virtual IRichCollectionEx* GetCollection() = 0;
  virtual IPath* GetClip() = 0;
  virtual void SetClip(IPath* clip) = 0;
  virtual double GetOpacity() = 0;
  // ErrorInvalidParam outside [0, 1].
  virtual void SetOpacity(const double& opacity) = 0;
  virtual IRichObject* GetMask() = 0;
  virtual void SetMask(IRichObject* mask) = 0;
  // Null when none is set.
  virtual ISmartPtr<IStr> GetBlendMode() = 0;
  virtual void SetBlendMode(const char16_t* name) = 0;
  // The caller's 16 bits.
  virtual uint16_t GetFlags() = 0;
  virtual void SetFlags(uint16_t flags) = 0;
  virtual void GetMatrix(tq_matrix& matrix) = 0;
  virtual void SetMatrix(const tq_matrix& matrix) = 0;
  // Own matrix followed by the parent's total, ending in the page matrix.
  virtual void GetTotalMatrix(tq_matrix& matrix) = 0;
  // Applies `matrix` in page space after everything that already transforms the object.
  virtual void Transform(const tq_matrix& matrix) = 0;
  // The bounding box of the object's geometry under `matrix`.
  virtual void GetBounds(const tq_matrix& matrix, tq_rect& bounds) = 0;
  virtual ISmartPtr<IRefObject> CreateTrunk() = 0;
  virtual IMarkInfoEx* GetMarkInfo() = 0;
  virtual void SetMarkTag(const char16_t* tag) = 0;

 protected:
  ~IRichObject() = default;
};

// The properties an object-undo record keeps of an object, twice.
struct RichObjectUndoState {
  IPath* clip = nullptr;
  IRichObject* mask = nullptr;
  double matrix[6] = {1, 0, 0, 1, 0, 0};
  IMarkInfoEx* markInfo = nullptr;
  double opacity = 1;
};

// The state common to every kind.
struct RichObjectFields {
  explicit RichObjectFields(IRichCollectionEx* owner) : collection(owner) {}
  IRichCollectionEx* collection;
  IPath* clip = nullptr;
  IRichObject* mask = nullptr;
  tq_matrix matrix;
  IMarkInfoEx* markInfo = nullptr;
  uint32_t flags = 0;
  double opacity = 1;
  PDF::Content::IPDFExtState* extState = nullptr;
};

class IRichObjectEx {
 public:
  virtual void SetCollection(IRichCollectionEx* collection) = 0;
  // The flags with the caller's half cleared.
  virtual uint32_t GetInternalFlags() = 0;
  // Replaces the whole internal half (loaders restoring stored flags).
  virtual void SetInternalFlags(uint32_t flags) = 0;
  // Sets the internal bits of `set` and clears those of `clear`, keeping every other bit.
  virtual void ChangeInternalFlags(uint32_t set, uint32_t clear) = 0;
  virtual void NotifyModified() = 0;
  // A new object of the same kind in the target content, not yet inserted anywhere.
  virtual IRichObject* Clone(IRichCollectionEx* targetCollection, IRichContentEx* targetContent) = 0;
  virtual IRichContentEx* GetContent() = 0;
  virtual IMarkInfoEx* GetMarkInfo() = 0;
  virtual void SetMarkInfo(IMarkInfoEx* markInfo) = 0;
  virtual IMarkInfoEx* SetMarkTagEx(const char16_t* tag) = 0;
  virtual bool IsLocked() = 0;
  virtual PDF::Content::IPDFExtState* GetExtState() = 0;
  virtual void SetExtState(PDF::Content::IPDFExtState* state) = 0;
  // Restores the state an undo record keeps; false for a record of another kind.
  virtual bool ApplyUndo(bool redo, Viewer::IUndoOperation* operation) = 0;
  // The object's main view.
  virtual IRichObject* GetObject() = 0;
  // The common state itself, written directly by copies: a new object's state is part of its
  // insertion, not an edit of its own.
  virtual RichObjectFields* GetCommonFields() = 0;

 protected:
  ~IRichObjectEx() = default;
};

// The extended view of an object made by a content; null for null and for the root's own view.
inline IRichObjectEx* ToRichObjectEx(IRichObject* object) { return object ? object->GetExtended() : nullptr; }

// The common operations, written once over the fields of any kind.
namespace RichObjectOps {
void SetClip(IRichObjectEx& self, RichObjectFields& fields, IPath* clip);
void SetOpacity(IRichObjectEx& self, RichObjectFields& fields, double opacity);
void SetMask(IRichObjectEx& self, RichObjectFields& fields, IRichObject* mask);
ISmartPtr<IStr> GetBlendMode(RichObjectFields& fields);
void SetBlendMode(IRichObjectEx& self, RichObjectFields& fields, const char16_t* name);
void SetFlags(IRichObjectEx& self, RichObjectFields& fields, uint16_t flags);
void SetMatrix(IRichObjectEx& self, RichObjectFields& fields, const tq_matrix& matrix);
void GetTotalMatrix(RichObjectFields& fields, tq_matrix& total);
void Transform(IRichObjectEx& self, RichObjectFields& fields, const tq_matrix& matrix);
IMarkInfoEx* SetMarkTagEx(IRichObjectEx& self, RichObjectFields& fields, const char16_t* tag);
void SetMarkInfo(IRichObjectEx& self, RichObjectFields& fields, IMarkInfoEx* markInfo);
void SetExtState(IRichObjectEx& self, RichObjectFields& fields, PDF::Content::IPDFExtState* state);
IRichContentEx* GetContent(RichObjectFields& fields);
bool IsLocked(RichObjectFields& fields);
void NotifyModified(RichObjectFields& fields);
// A new object of the source's kind in the target content with the source's common state.
IRichObject* Clone(IRichObjectEx& source, RichObjectFields& fields, IRichCollectionEx* targetCollection,
                   IRichContentEx* targetContent);
ISmartPtr<IRefObject> CreateTrunk(IRichObjectEx& self);
bool ApplyUndo(IRichObjectEx& self, RichObjectFields& fields, bool redo, Viewer::IUndoOperation* operation);
}  // namespace RichObjectOps

// The common implementation over kind interface I (IRichObject or an interface derived from it).
template <class I>
class CRichObject : public I, public IRichObjectEx, public CBaseHeapObject {
 public:
  explicit CRichObject(IRichCollectionEx* collection) : m_fields(collection) {}

  int32_t GetType() override { return RichObjectBase; }
  IRichObjectEx* GetExtended() override { return this; }
  IRichCollectionEx* GetCollection() override { return m_fields.collection; }
  IPath* GetClip() override { return m_fields.clip; }
  void SetClip(IPath* clip) override { RichObjectOps::SetClip(*this, m_fields, clip); }
  double GetOpacity() override { return m_fields.opacity; }
  void SetOpacity(const double& opacity) override { RichObjectOps::SetOpacity(*this, m_fields, opacity); }
  IRichObject* GetMask() override { return m_fields.mask; }
  void SetMask(IRichObject* mask) override { RichObjectOps::SetMask(*this, m_fields, mask); }
  ISmartPtr<IStr> GetBlendMode() override { return RichObjectOps::GetBlendMode(m_fields); }
  void SetBlendMode(const char16_t* name) override { RichObjectOps::SetBlendMode(*this, m_fields, name); }
  uint16_t GetFlags() override { return static_cast<uint16_t>(m_fields.flags); }
  void SetFlags(uint16_t flags) override { RichObjectOps::SetFlags(*this, m_fields, flags); }
  void GetMatrix(tq_matrix& matrix) override { matrix = m_fields.matrix; }
  void SetMatrix(const tq_matrix& matrix) override { RichObjectOps::SetMatrix(*this, m_fields, matrix); }
  void GetTotalMatrix(tq_matrix& matrix) override { RichObjectOps::GetTotalMatrix(m_fields, matrix); }
  void Transform(const tq_matrix& matrix) override { RichObjectOps::Transform(*this, m_fields, matrix); }
  void GetBounds(const tq_matrix&, tq_rect& bounds) override { bounds.SetEmpty(); }
  ISmartPtr<IRefObject> CreateTrunk() override { return RichObjectOps::CreateTrunk(*this); }
  IMarkInfoEx* GetMarkInfo() override { return m_fields.markInfo; }
  void SetMarkTag(const char16_t* tag) override { SetMarkTagEx(tag); }

  void SetCollection(IRichCollectionEx* collection) override { m_fields.collection = collection; }
  uint32_t GetInternalFlags() override { return m_fields.flags & 0xFFFF0000u; }
  void SetInternalFlags(uint32_t flags) override {
    m_fields.flags = (m_fields.flags & 0xFFFFu) | (flags & 0xFFFF0000u);
  }
  void ChangeInternalFlags(uint32_t set, uint32_t clear) override {
    m_fields.flags = (m_fields.flags & ~(clear & 0xFFFF0000u)) | (set & 0xFFFF0000u);
  }
  void NotifyModified() override { RichObjectOps::NotifyModified(m_fields); }
  IRichObject* Clone(IRichCollectionEx* targetCollection, IRichContentEx* targetContent) override {
    return RichObjectOps::Clone(*this, m_fields, targetCollection, targetContent);
  }
  IRichContentEx* GetContent() override { return RichObjectOps::GetContent(m_fields); }
  void SetMarkInfo(IMarkInfoEx* markInfo) override { RichObjectOps::SetMarkInfo(*this, m_fields, markInfo); }
  IMarkInfoEx* SetMarkTagEx(const char16_t* tag) override {
    return RichObjectOps::SetMarkTagEx(*this, m_fields, tag);
  }
  bool IsLocked() override { return RichObjectOps::IsLocked(m_fields); }
  PDF::Content::IPDFExtState* GetExtState() override { return m_fields.extState; }
  void SetExtState(PDF::Content::IPDFExtState* state) override {
    RichObjectOps::SetExtState(*this, m_fields, state);
  }
  bool ApplyUndo(bool redo, Viewer::IUndoOperation* operation) override {
    return RichObjectOps::ApplyUndo(*this, m_fields, redo, operation);
  }
  IRichObject* GetObject() override { return this; }
  RichObjectFields* GetCommonFields() override { return &m_fields; }

 protected:
  RichObjectFields m_fields;
};

}  // namespace Content
}  // namespace TQ
