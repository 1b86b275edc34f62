#pragma once
// The discussion threads of a page's markup annotations: replies (annotations whose "IRT"
// names the annotation they answer) and hidden state annotations that record, per user,
// whether an annotation is marked and how it was reviewed. Everything lives in the page's
// "Annots"; the list keeps only the page dictionary.
//
// Threads read from files may loop (A answers B, B answers A): every walk keeps a visited set,
// and removing a thread never removes the annotation it starts from.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/text/ref_string.h"

namespace TQ {
namespace PDF {

class IAnnot;
class IArray;
class IDictionary;

enum ReviewState : int32_t {
  ReviewStateNone = 0,
  ReviewStateAccepted = 1,
  ReviewStateRejected = 2,
  ReviewStateCancelled = 3,
  ReviewStateCompleted = 4,
};

class IReplies {
 public:
  // The first reply to `annot` after `previous` (from the start without one); state
  // annotations are no replies. With a reference; null when there is none.
  virtual ISmartPtr<IAnnot> GetReply(IAnnot* annot, IAnnot* previous) = 0;
  // A new reply at the end of "Annots" (markup annotations and replies only), with a reference.
  virtual ISmartPtr<IAnnot> AddReply(IAnnot* annot) = 0;
  // Removes the annotation, its popup and the whole thread below it.
  virtual void RemoveAnnotation(IAnnot* annot) = 0;
  // Removes the thread below the annotation; the annotation and its popup stay.
  virtual void RemoveReplies(IAnnot* annot) = 0;
  virtual bool IsMarked(IAnnot* annot, const char16_t* user) = 0;
  virtual void SetMarked(IAnnot* annot, const char16_t* user, bool marked) = 0;
  virtual int32_t GetReviewState(IAnnot* annot, const char16_t* user) = 0;
  // Always appends a new state annotation: the thread keeps the history.
  virtual void SetReviewState(IAnnot* annot, const char16_t* user, int32_t state) = 0;
  // The authors of the thread in order of first appearance: the first without `previous`
  // (null or empty), else the one after it; null after the last or for an unknown author.
  virtual ISmartPtr<IStr> GetNextAuthor(IAnnot* annot, const char16_t* previous) = 0;

 protected:
  ~IReplies() = default;
};

// Owned by its page (not counted).
class CReplies final : public IReplies, public CBaseMemObject {
 public:
  explicit CReplies(IDictionary* page) : m_page(page) {}
  ~CReplies() override = default;

  ISmartPtr<IAnnot> GetReply(IAnnot* annot, IAnnot* previous) override;
  ISmartPtr<IAnnot> AddReply(IAnnot* annot) override;
  void RemoveAnnotation(IAnnot* annot) override;
  void RemoveReplies(IAnnot* annot) override;
  bool IsMarked(IAnnot* annot, const char16_t* user) override;
  void SetMarked(IAnnot* annot, const char16_t* user, bool marked) override;
  int32_t GetReviewState(IAnnot* annot, const char16_t* user) override;
  void SetReviewState(IAnnot* annot, const char16_t* user, int32_t state) override;
  ISmartPtr<IStr> GetNextAuthor(IAnnot* annot, const char16_t* previous) override;

 private:
  IArray* Annots() const;
  // A new reply or state annotation answering `target`, appended to "Annots".
  IDictionary* Append(IArray* annots, IDictionary* target, uint32_t flags, const char16_t* user);
  // The last state annotation of the user in `model` for `root`, or null.
  IDictionary* CurrentState(IArray* annots, IDictionary* root, const char16_t* user, const char* model);
  void RemoveThread(IArray* annots, IDictionary* root, IDictionary* rootPopup);

  IDictionary* m_page;
};

}  // namespace PDF
}  // namespace TQ
