/*
 * Maps the "Name" of a stamp annotation to a code and the code to a stock form of the document,
 * which becomes the normal appearance. StampNameCode and the name table are the link between the
 * two. GetStamp feeds both ResetAppearance, which also fits the rectangle to the form, and
 * GetAppearanceDict, which stores the form when asked to regenerate.
 */
#include "engine/pdf/annotations/classes/stamp.h"

#include <cstring>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/pdf/annotations/annot_appearance.h"
#include "engine/pdf/annotations/classes/stock_icon.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/values/dict_values.h"

namespace TQ {
namespace PDF {

namespace {

// Codes 1 to 18; the stock form of code c is 30 + c.
constexpr const char* kStamps[] = {"Approved",
                                   "Experimental",
                                   "NotApproved",
                                   "AsIs",
                                   "Expired",
                                   "NotForPublicRelease",
                                   "Confidential",
                                   "Final",
                                   "Sold",
                                   "Departmental",
                                   "ForComment",
                                   "TopSecret",
                                   "Draft",
                                   "ForPublicRelease",
                                   "Completed",
                                   "InformationOnly",
                                   "PreliminaryResults",
                                   "Void"};
// These three follow the table: the count is its length, and the codes are positions counted from
// 1, so "Sold" is 9 and "Draft" 13. Reordering the names shifts the stock ids as well.
constexpr int32_t kStampCount = 18;
constexpr int32_t kSold = 9;
constexpr int32_t kDraft = 13;
constexpr int32_t kFirstStockId = 30;

// Null for a code outside the table, which includes the 0 of an unknown name, and for an
// annotation without a DOM service. Code 13 asks for stock form 43.
IStreamObject* StampForm(IDictionary* annot, int32_t code) {
  if (code < 1 || code > kStampCount) return nullptr;
  IDOMService* dom = annot->GetDOM();
  return dom ? dom->GetStockAppearance(kFirstStockId + code) : nullptr;
}

}  // namespace

int32_t StampNameCode(const char* name) {
  if (!name) return kDraft;
  // "SBDraft" is compared as "Draft" and gives 13. The match after that is exact and
  // case-sensitive.
  if (name[0] == 'S' && name[1] == 'B') name += 2;
  for (int32_t i = 0; i < kStampCount; ++i)
    if (std::strcmp(kStamps[i], name) == 0) return i + 1;
  // Files written with the misspelt name of the sold stamp read as that stamp.
  if (std::strcmp(name, "Solid") == 0) return kSold;
  return 0;
}

int32_t CStamp::GetStamp() {
  IName* name = Dict()->GetName("Name");
  if (!name) return kDraft;
  const std::string bytes(name->GetValue().data(), name->GetValue().size());
  // The lookup takes a C string, which ends at the first zero byte. Without this test a name
  // holding "Draft", a zero byte and more text would pass for "Draft".
  if (bytes.find('\0') != std::string::npos) return 0;
  return StampNameCode(bytes.c_str());
}

void CStamp::SetStamp(int32_t code) {
  if (code < 1 || code > kStampCount) ThrowEngineError(ErrorInvalidParam);
  StockIconOps::SetName(Dict(), "Name", kStamps[code - 1]);
}

ISmartPtr<IStr> CStamp::GetStampName() { return StockIconOps::GetNameText(Dict(), "Name"); }
// The text is not checked against the table, so GetStamp may return 0 afterwards and
// ResetAppearance then throws.
void CStamp::SetStampName(const char16_t* name) { StockIconOps::SetNameText(Dict(), "Name", name); }

void CStamp::ResetAppearance() {
  const int32_t code = GetStamp();
  // An unknown name throws before anything is written, while a known stamp without a stock form
  // returns quietly and leaves the annotation as it was.
  if (code == 0) ThrowEngineError(ErrorInvalidUse);
  IStreamObject* form = StampForm(Dict(), code);
  if (!form) return;
  StockIconOps::StoreNormal(Dict(), form);
  // On a rotated page "N" becomes a turned copy: the stock form is shared.
  RotateAppearanceForPage(this);
  // "N" is read again because the turn may have replaced it, and the size must come from the form
  // actually shown.
  IDictionary* ap = Dict()->GetDictionary("AP");
  IStreamObject* placed = ap ? ap->GetStream("N") : nullptr;
  if (!placed) placed = form;
  tq_rect box(0, 0, 0, 0);
  if (IArray* bbox = placed->GetArray("BBox")) ArrayToRect(bbox, box);
  tq_matrix matrix;
  ArrayToMatrix(placed->GetArray("Matrix"), matrix);
  // The box is measured after the form's matrix: a 200 by 50 form turned by 90 degrees makes the
  // rectangle 50 wide and 200 high.
  matrix.TransformRect(box);
  SetAnnotRectSize(this, box.width, box.height);
}

IDictionary* CStamp::GetAppearanceDict(bool regenerate) {
  if (!regenerate) return CAnnot::GetAppearanceDict(false);
  IStreamObject* form = StampForm(Dict(), GetStamp());
  // An unknown name gives null here, where ResetAppearance throws.
  if (!form) return nullptr;
  return AnnotOps::StoreNormalAppearance(Dict(), AppearanceCache(), form);
}

}  // namespace PDF
}  // namespace TQ
