#pragma once
// The portfolio of a document (its catalog's "Collection"): the view, the initial file, the
// folder tree, the colour scheme and the navigator, the files as members of the portfolio and
// the field values of files and folders.
//
// Every wrapper holds the engine document at the generation it was made: once the document
// replaced its content, a call raises ErrorInvalidUse.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/winrt/pdf/files_impl.h"
#include "engine/winrt/wrap/anchor.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"
#include "platform/rt/values.h"

namespace TQ {
namespace PDF {
class CDoc;
class CFileFields;
class CPortfolio;
class CPortfolioFolder;
class IPortfolioColors;
}  // namespace PDF
namespace UWP {
class tq_color_i_rgb;
namespace NAV {
class Navigator;
}
}  // namespace UWP
}  // namespace TQ

namespace TQ::UWP::PDF {

class FileFields;
class Portfolio;
class PortfolioColors;
class PortfolioFile;
class PortfolioFolder;

// The document's portfolio: null without "Collection" unless asked to create it.
Platform::CRuntimePtr<Portfolio> MakePortfolio(::TQ::PDF::CDoc* doc, bool create);
// The file-reference hand-out of the lists that give IFileRef: a new PortfolioFile over the
// engine file; null for null.
Platform::CRuntimePtr<PortfolioFile> MakePortfolioFile(ISmartPtr<::TQ::PDF::IFileRef> file,
                                                       ::TQ::PDF::CDoc* owner);

namespace Impl {

class CPortfolio {
 public:
  CPortfolio(ISmartPtr<::TQ::PDF::CPortfolio> portfolio, ::TQ::PDF::CDoc* doc);
  ~CPortfolio();

  const CAnchor& GetAnchor() const { return m_anchor; }

  // 1 details, 2 tiles, 3 hidden, 4 custom; 1 without "View", 0 for another name.
  int32_t GetView();
  // Outside 1 to 4 ErrorInvalidParam.
  void PutView(int32_t value);
  // Null without "D"; a "D" that names no embedded file raises ErrorInvalidParam.
  Platform::CRuntimePtr<PortfolioFile> GetInitialFile();
  // Null, or a file outside the embedded files, raises ErrorInvalidParam.
  void PutInitialFile(PortfolioFile* file);
  // The root folder, "Folders" made when absent.
  Platform::CRuntimePtr<PortfolioFolder> GetFolders();
  Platform::CRuntimePtr<PortfolioColors> GetColors();
  Platform::CRuntimePtr<::TQ::UWP::NAV::Navigator> GetNavigator(bool create);

 private:
  CAnchor m_anchor;
  ::TQ::PDF::CDoc* m_doc;
  ISmartPtr<::TQ::PDF::CPortfolio> m_portfolio;
};

// Five colours of "Colors", each an array of three numbers from 0 to 1.
class CPortfolioColors {
 public:
  CPortfolioColors(ISmartPtr<::TQ::PDF::IPortfolioColors> colors, ::TQ::PDF::CDoc* doc);
  ~CPortfolioColors();

  const CAnchor& GetAnchor() const { return m_anchor; }

  // An absent colour raises ErrorInvalidUse, one of fewer than three numbers ErrorInvalidFormat.
  Platform::CRuntimePtr<tq_color_i_rgb> GetBackground();
  // Null raises ErrorInvalidParam.
  void PutBackground(tq_color_i_rgb* value);
  Platform::CRuntimePtr<tq_color_i_rgb> GetCardBackground();
  void PutCardBackground(tq_color_i_rgb* value);
  Platform::CRuntimePtr<tq_color_i_rgb> GetCardBorder();
  void PutCardBorder(tq_color_i_rgb* value);
  Platform::CRuntimePtr<tq_color_i_rgb> GetPrimaryText();
  void PutPrimaryText(tq_color_i_rgb* value);
  Platform::CRuntimePtr<tq_color_i_rgb> GetSecondaryText();
  void PutSecondaryText(tq_color_i_rgb* value);

 private:
  CAnchor m_anchor;
  ISmartPtr<::TQ::PDF::IPortfolioColors> m_colors;
};

// An embedded file as a member of the portfolio: a file reference, and the file's field values.
class CPortfolioFile : public CFileRef {
 public:
  CPortfolioFile(ISmartPtr<::TQ::PDF::IFileRef> file, ::TQ::PDF::CDoc* owner);
  ~CPortfolioFile();

  // Null when the file specification has no "CI".
  Platform::CRuntimePtr<FileFields> GetFields();

 private:
  ISmartPtr<::TQ::PDF::IFileRef> m_held;
  ::TQ::PDF::CDoc* m_doc;
};

class CPortfolioFolder {
 public:
  CPortfolioFolder(ISmartPtr<::TQ::PDF::CPortfolioFolder> folder, ::TQ::PDF::CDoc* doc);
  ~CPortfolioFolder();

  const CAnchor& GetAnchor() const { return m_anchor; }
  ::TQ::PDF::CPortfolioFolder* GetEngineFolder() const noexcept { return m_folder.Get(); }

  // The root raises ErrorInvalidUse, a folder without "Name" ErrorInvalidFormat.
  Platform::HString GetName();
  // Sanitised as portfolio file names are; a sibling of that name raises ErrorInvalidParam.
  void PutName(const Platform::HString& value);
  Platform::HString GetDescription();
  // Null removes "Desc".
  void PutDescription(const Platform::HString& value);
  int32_t GetID();
  Platform::CRuntimePtr<FileFields> GetFields();
  Platform::DateTime GetModDate();
  Platform::DateTime GetCreationDate();
  Platform::CRuntimePtr<PortfolioFolder> GetParent();
  Platform::CRuntimePtr<PortfolioFolder> GetFirstChild();
  // Null, or a folder that is no subfolder of this one, raises ErrorInvalidParam.
  Platform::CRuntimePtr<PortfolioFolder> NextFolder(PortfolioFolder* child);
  // Before `before` (a subfolder), appended for null; a null name raises ErrorInvalidParam.
  Platform::CRuntimePtr<PortfolioFolder> CreateFolder(const Platform::HString& name, PortfolioFolder* before);
  void RemoveFolder(PortfolioFolder* child, bool deleteFiles);
  void MoveTo(PortfolioFolder* parent, PortfolioFolder* before);
  Platform::CRuntimePtr<PortfolioFile> FirstFile();
  Platform::CRuntimePtr<PortfolioFile> NextFile(PortfolioFile* file);
  void AddFile(PortfolioFile* file);

 private:
  Platform::CRuntimePtr<PortfolioFolder> Wrap(ISmartPtr<::TQ::PDF::CPortfolioFolder> folder);

  CAnchor m_anchor;
  ::TQ::PDF::CDoc* m_doc;
  ISmartPtr<::TQ::PDF::CPortfolioFolder> m_folder;
};

// The "CI" values of a file or folder, by field name.
class CFileFields {
 public:
  CFileFields(ISmartPtr<::TQ::PDF::CFileFields> fields, ::TQ::PDF::CDoc* doc);
  ~CFileFields();

  const CAnchor& GetAnchor() const { return m_anchor; }

  // A null name, and a getter of a field that is absent or of another type, raise
  // ErrorInvalidParam.
  Platform::HString GetText(const Platform::HString& name);
  // Null stores the empty text.
  void SetText(const Platform::HString& name, const Platform::HString& value);
  double GetNumber(const Platform::HString& name);
  void SetNumber(const Platform::HString& name, double value);
  Platform::DateTime GetDate(const Platform::HString& name);
  void SetDate(const Platform::HString& name, Platform::DateTime value);

 private:
  CAnchor m_anchor;
  ISmartPtr<::TQ::PDF::CFileFields> m_fields;
};

}  // namespace Impl
}  // namespace TQ::UWP::PDF

namespace TQ::UWP::PDF::Impl {

// For the boundary sweep: objects of a new portfolio with one folder and one file.
Platform::CRuntimePtr<Portfolio> SamplePortfolio();
Platform::CRuntimePtr<PortfolioColors> SamplePortfolioColors();
Platform::CRuntimePtr<PortfolioFile> SamplePortfolioFile();
Platform::CRuntimePtr<PortfolioFolder> SamplePortfolioFolder();
Platform::CRuntimePtr<FileFields> SampleFileFields();

}  // namespace TQ::UWP::PDF::Impl
