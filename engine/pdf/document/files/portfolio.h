#pragma once
// A portfolio: the catalog's "Collection" dictionary, which presents the document's attachments
// as its content, with an initial view, an initial document, folders, a colour scheme and
// possibly a navigator. CPortfolio wraps "Collection", CPortfolioColors its "Colors" and
// CFileFields the field values ("CI") of one file or folder.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/color_record.h"
#include "engine/foundation/records/date_record.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/document/doc_object_t.h"

namespace TQ {
namespace NAV {
class CNavigator;
}
namespace PDF {

class CFileRef;
class CPortfolioFolder;
class IFileRef;

enum PortfolioView : int32_t {
  PortfolioViewUnknown = 0,
  PortfolioViewDetails = 1,
  PortfolioViewTiles = 2,
  PortfolioViewHidden = 3,
  PortfolioViewCustom = 4,
};

class IPortfolioColors : public IRefObject {
 public:
  // Getters: ErrorInvalidUse without the entry, ErrorInvalidFormat for fewer than three numbers.
  virtual ColorRecord GetBackground() = 0;
  // Setters: float RGB components from 0 to 1, else ErrorInvalidParam and nothing written.
  virtual void SetBackground(const ColorRecord& color) = 0;
  virtual ColorRecord GetCardBackground() = 0;
  virtual void SetCardBackground(const ColorRecord& color) = 0;
  virtual ColorRecord GetCardBorder() = 0;
  virtual void SetCardBorder(const ColorRecord& color) = 0;
  virtual ColorRecord GetPrimaryText() = 0;
  virtual void SetPrimaryText(const ColorRecord& color) = 0;
  virtual ColorRecord GetSecondaryText() = 0;
  virtual void SetSecondaryText(const ColorRecord& color) = 0;

 protected:
  ~IPortfolioColors() = default;
};

class IFileFields : public IRefObject {
 public:
  // Every operation takes the field name first; null or empty raises ErrorInvalidParam, as does
  // a getter of a field that is missing or of another type.
  virtual ISmartPtr<IStr> GetText(const char16_t* field) = 0;
  virtual void SetText(const char16_t* field, const char16_t* text) = 0;
  virtual double GetNumber(const char16_t* field) = 0;
  virtual void SetNumber(const char16_t* field, double value) = 0;
  virtual DateRecord GetDate(const char16_t* field) = 0;
  virtual void SetDate(const char16_t* field, const DateRecord& date) = 0;

 protected:
  ~IFileFields() = default;
};

class IPortfolio : public IRefObject {
 public:
  virtual int32_t GetView() = 0;
  virtual void SetView(int32_t view) = 0;
  virtual ISmartPtr<CFileRef> GetInitialFile() = 0;
  virtual void SetInitialFile(IFileRef* file) = 0;
  virtual ISmartPtr<CPortfolioFolder> GetFolders() = 0;
  virtual ISmartPtr<IPortfolioColors> GetColors() = 0;
  virtual ISmartPtr<NAV::CNavigator> GetNavigator(bool create) = 0;

 protected:
  ~IPortfolio() = default;
};

class CPortfolio final : public CDocObjectT<IPortfolio> {
 public:
  static constexpr int32_t kKind = DocObjectPortfolio;

  explicit CPortfolio(IDictionary* collection);

  int32_t GetKindTag() const override { return kKind; }

  int32_t GetView() override;
  void SetView(int32_t view) override;
  ISmartPtr<CFileRef> GetInitialFile() override;
  void SetInitialFile(IFileRef* file) override;
  ISmartPtr<CPortfolioFolder> GetFolders() override;
  ISmartPtr<IPortfolioColors> GetColors() override;
  ISmartPtr<NAV::CNavigator> GetNavigator(bool create) override;

 private:
  ~CPortfolio() override = default;
};

class CPortfolioColors final : public CDocObjectT<IPortfolioColors> {
 public:
  static constexpr int32_t kKind = DocObjectPortfolioColors;

  explicit CPortfolioColors(IDictionary* colors);

  int32_t GetKindTag() const override { return kKind; }

  ColorRecord GetBackground() override { return GetColor("Background"); }
  void SetBackground(const ColorRecord& color) override { SetColor("Background", color); }
  ColorRecord GetCardBackground() override { return GetColor("CardBackground"); }
  void SetCardBackground(const ColorRecord& color) override { SetColor("CardBackground", color); }
  ColorRecord GetCardBorder() override { return GetColor("CardBorder"); }
  void SetCardBorder(const ColorRecord& color) override { SetColor("CardBorder", color); }
  ColorRecord GetPrimaryText() override { return GetColor("PrimaryText"); }
  void SetPrimaryText(const ColorRecord& color) override { SetColor("PrimaryText", color); }
  ColorRecord GetSecondaryText() override { return GetColor("SecondaryText"); }
  void SetSecondaryText(const ColorRecord& color) override { SetColor("SecondaryText", color); }

 private:
  ~CPortfolioColors() override = default;

  ColorRecord GetColor(const char* key);
  void SetColor(const char* key, const ColorRecord& color);
};

class CFileFields final : public CDocObjectT<IFileFields> {
 public:
  static constexpr int32_t kKind = DocObjectFileFields;

  explicit CFileFields(IDictionary* item);

  int32_t GetKindTag() const override { return kKind; }

  ISmartPtr<IStr> GetText(const char16_t* field) override;
  void SetText(const char16_t* field, const char16_t* text) override;
  double GetNumber(const char16_t* field) override;
  void SetNumber(const char16_t* field, double value) override;
  DateRecord GetDate(const char16_t* field) override;
  void SetDate(const char16_t* field, const DateRecord& date) override;

 private:
  ~CFileFields() override = default;
};

// The field values of a file specification or folder dictionary ("CI"), or null without them.
ISmartPtr<CFileFields> GetFileFieldsOf(IDictionary* owner);

// A float RGB colour record.
ColorRecord MakeRGBColor(float red, float green, float blue);

}  // namespace PDF
}  // namespace TQ
