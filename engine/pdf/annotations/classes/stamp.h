#pragma once
// Stamp annotations: one of eighteen stamps chosen by "Name", shown as the document's stock form
// of that stamp (in the application's language), turned with the page and never scaled.

#include <cstdint>

#include "engine/pdf/annotations/annot.h"

namespace TQ {
namespace PDF {

class IStamp : public IMarkupAnnot {
 public:
  // The code (1 to 18) of "Name": 13 ("Draft") without one, 0 for a name outside the table. A
  // leading "SB" is not part of the name.
  virtual int32_t GetStamp() = 0;
  // Codes outside 1 to 18 raise ErrorInvalidParam.
  virtual void SetStamp(int32_t code) = 0;
  virtual ISmartPtr<IStr> GetStampName() = 0;
  // Null or empty removes "Name"; any other name is stored as given.
  virtual void SetStampName(const char16_t* name) = 0;
  // "N" becomes the stamp's form (a turned copy on a rotated page) and "Rect" its size, keeping
  // the corner that is upper-left on the page as shown; an unknown stamp raises ErrorInvalidUse.
  virtual void ResetAppearance() = 0;

 protected:
  ~IStamp() = default;
};

// The stamp code of a name; null gives 13.
int32_t StampNameCode(const char* name);

class CStamp final : public CAnnot<IStamp> {
 public:
  explicit CStamp(IDictionary* dictionary) : CAnnot(dictionary, AnnotKindStamp) {}

  int32_t GetStamp() override;
  void SetStamp(int32_t code) override;
  ISmartPtr<IStr> GetStampName() override;
  void SetStampName(const char16_t* name) override;
  void ResetAppearance() override;
  IDictionary* GetAppearanceDict(bool regenerate) override;
};

}  // namespace PDF
}  // namespace TQ
