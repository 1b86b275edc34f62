#pragma once
// The kinds that add nothing to the annotation base but their kind: printer's marks,
// projections, and replies (annotations that answer another one through "IRT"), which also tell
// their parent and whether they group with it.

#include "engine/pdf/annotations/annot.h"

namespace TQ {
namespace PDF {

class IPrintersMark : public IMarkupAnnot {
 protected:
  ~IPrintersMark() = default;
};

class IProjection : public IMarkupAnnot {
 protected:
  ~IProjection() = default;
};

class IReply : public IMarkupAnnot {
 public:
  // The annotation of "IRT", with a reference; null without one.
  virtual ISmartPtr<IAnnot> GetParent() = 0;
  // "RT" is /Group.
  virtual bool IsGroup() = 0;
  // True writes "RT" /Group, false removes "RT".
  virtual void SetGroup(bool group) = 0;

 protected:
  ~IReply() = default;
};

class CPrintersMark final : public CAnnot<IPrintersMark> {
 public:
  explicit CPrintersMark(IDictionary* dictionary) : CAnnot(dictionary, AnnotKindPrinterMark) {}
};

class CProjection final : public CAnnot<IProjection> {
 public:
  explicit CProjection(IDictionary* dictionary) : CAnnot(dictionary, AnnotKindProjection) {}
};

class CReply final : public CAnnot<IReply> {
 public:
  explicit CReply(IDictionary* dictionary) : CAnnot(dictionary, AnnotKindReply) {}

  ISmartPtr<IAnnot> GetParent() override;
  bool IsGroup() override;
  void SetGroup(bool group) override;
};

}  // namespace PDF
}  // namespace TQ
