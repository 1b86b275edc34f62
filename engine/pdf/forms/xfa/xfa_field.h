#pragma once
// XFA field objects: each binds a template node ("field" or "exclGroup") and the data node its
// value lives in, both in the tree of one XFA document, and gives the kind's view of the
// template's "ui" element and of the value. Every setter writes the tree directly and records
// on the document that its packets need writing back.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/date_record.h"
#include "engine/foundation/text/ref_string.h"

namespace TQ {
class IStream;
namespace XML {
class Node;
}
namespace XHTML {
class IRichText;
}
namespace PDFXFA {

class CDocument;

// GetFieldKind codes.
enum FieldKindCode : int32_t {
  KindNone = 0,
  KindButton = 1,
  KindChoiceList = 2,
  KindCheckButton = 3,
  KindText = 4,
  KindNumeric = 5,
  KindPassword = 6,
  KindDateTime = 7,
  KindImage = 8,
  KindSignature = 9,
  KindBarcode = 10,
  KindRadioButtonGroup = 11,
};

class IField : public IRefObject {
 public:
  virtual int32_t GetFieldKind() = 0;
  // The template node's "locale" attribute; null when absent.
  virtual ISmartPtr<IStr> GetLocaleName() = 0;
  // caption/value/(first element)/text of the template node; null when missing.
  virtual ISmartPtr<IStr> GetCaption() = 0;
  virtual void SetCaption(const char16_t* text) = 0;
  // The data node's text; with a data node without children, the template's default value.
  virtual ISmartPtr<IStr> GetValue() = 0;
  // Null or empty clears the data text.
  virtual void SetValue(const char16_t* text) = 0;
  // format/picture of the template node; `picture` is left alone when there is none.
  virtual void GetFormatPicture(WString& picture) = 0;
  virtual void GetEditPicture(WString& picture) = 0;

 protected:
  ~IField() = default;
};

class IFieldButton : public IField {
 public:
  // ui/button highlight: 1 none, 2 outline, 3 push, 0 anything else.
  virtual int32_t GetHighlight() = 0;
  // State 0 normal, 1 down, 2 rollover.
  virtual ISmartPtr<IStr> GetCaptionText(int32_t state) = 0;
  virtual ISmartPtr<XHTML::IRichText> GetRichCaption(int32_t state) = 0;

 protected:
  ~IFieldButton() = default;
};

// Mark codes: 1 check, 2 circle, 3 cross, 4 diamond, 5 square, 6 star, 0 default.
class IFieldCheckButton : public IField {
 public:
  virtual int32_t GetMark() = 0;
  virtual void SetMark(int32_t mark) = 0;
  virtual bool IsRound() = 0;
  virtual void SetRound(bool round) = 0;
  virtual bool IsChecked() = 0;
  virtual void SetChecked(bool on) = 0;

 protected:
  ~IFieldCheckButton() = default;
};

class IFieldRadioButtonGroup : public IField {
 public:
  virtual int32_t GetMark() = 0;
  virtual void SetMark(int32_t mark) = 0;
  virtual uint32_t GetCount() = 0;
  virtual ISmartPtr<IFieldCheckButton> GetMember(uint32_t index) = 0;
  virtual bool IsChecked(uint32_t index) = 0;
  virtual void SetChecked(uint32_t index, bool on) = 0;

 protected:
  ~IFieldRadioButtonGroup() = default;
};

class IFieldChoice : public IField {
 public:
  virtual bool IsCommitOnSelChange() = 0;
  virtual void SetCommitOnSelChange(bool on) = 0;
  virtual bool IsMultiSelect() = 0;
  virtual void SetMultiSelect(bool on) = 0;
  virtual bool IsEditable() = 0;
  virtual void SetEditable(bool on) = 0;
  virtual bool IsCombo() = 0;
  virtual void SetCombo(bool on) = 0;
  virtual uint32_t GetItemCount() = 0;
  virtual int32_t GetSelectedIndex() = 0;
  virtual bool IsItemSelected(uint32_t index) = 0;
  virtual void SetItemSelected(uint32_t index, bool on) = 0;
  virtual ISmartPtr<IStr> GetItemText(uint32_t index, bool save) = 0;
  virtual void SetItemText(uint32_t index, const char16_t* text, bool save) = 0;
  virtual void AddItem(const char16_t* text) = 0;
  virtual void RemoveItem(uint32_t index) = 0;

 protected:
  ~IFieldChoice() = default;
};

class IFieldText : public IField {
 public:
  virtual bool IsRichText() = 0;
  virtual void SetRichText(bool on) = 0;
  virtual bool IsMultiLine() = 0;
  virtual void SetMultiLine(bool on) = 0;
  virtual bool IsScrollable() = 0;
  virtual void SetScrollable(bool on) = 0;
  virtual bool IsComb() = 0;
  virtual void SetComb(bool on) = 0;
  virtual int32_t GetCombCells() = 0;
  virtual void SetCombCells(int32_t cells) = 0;
  virtual ISmartPtr<XHTML::IRichText> GetRichValue() = 0;

 protected:
  ~IFieldText() = default;
};

class IFieldNumeric : public IField {
 public:
  virtual bool IsComb() = 0;
  virtual void SetComb(bool on) = 0;
  virtual int32_t GetCombCells() = 0;
  virtual void SetCombCells(int32_t cells) = 0;
  virtual bool IsScrollable() = 0;
  virtual void SetScrollable(bool on) = 0;
  virtual double GetNumber() = 0;
  // NaN and infinities raise ErrorInvalidParam.
  virtual void SetNumber(double value) = 0;

 protected:
  ~IFieldNumeric() = default;
};

class IFieldPassword : public IField {
 public:
  virtual bool IsScrollable() = 0;
  virtual void SetScrollable(bool on) = 0;
  virtual char16_t GetPasswordChar() = 0;
  virtual void SetPasswordChar(char16_t c) = 0;

 protected:
  ~IFieldPassword() = default;
};

class IFieldDateTime : public IField {
 public:
  virtual bool HasPicker() = 0;
  virtual bool IsScrollable() = 0;
  virtual void SetScrollable(bool on) = 0;
  virtual bool IsComb() = 0;
  virtual void SetComb(bool on) = 0;
  virtual int32_t GetCombCells() = 0;
  virtual void SetCombCells(int32_t cells) = 0;
  virtual void GetDate(DateRecord& date) = 0;
  virtual void SetDate(const DateRecord& date) = 0;

 protected:
  ~IFieldDateTime() = default;
};

class IFieldImage : public IField {
 public:
  virtual bool IsEmbedded() = 0;
  // value/image aspect: 1 none, 2 actual, 3 width, 4 height, 0 anything else.
  virtual int32_t GetAspect() = 0;
  // The Base64 text of value/image decoded into `stream`; nothing without it.
  virtual void GetImageData(IStream* stream) = 0;
  virtual ISmartPtr<IStr> GetHref() = 0;

 protected:
  ~IFieldImage() = default;
};

// The field object of a template node bound to a data node; null for a template node that is
// no field of a known kind. Without a data node, the field makes the one of `dataPath` below the
// data root when it first writes a value.
ISmartPtr<IField> CreateXFAField(CDocument* document, XML::Node* templateNode, XML::Node* dataNode,
                                 const char16_t* dataPath = nullptr);
// The kind the template node's ui element gives (1 to 10); 0 without ui or a known child.
int32_t GetUIKind(const XML::Node* templateNode);

}  // namespace PDFXFA
}  // namespace TQ
