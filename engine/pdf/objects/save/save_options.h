#pragma once
// The save options of a document: the revision state that loading sets, the version and the
// switches that saving reads. The document owns one record and shares it with its catalog
// object.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"

namespace TQ {
namespace PDF {

class ISaveOptions {
 public:
  virtual bool GetSaveSwitch1() const = 0;
  virtual void SetSaveSwitch1(bool value) = 0;
  virtual bool GetSaveSwitch2() const = 0;
  virtual void SetSaveSwitch2(bool value) = 0;
  virtual bool GetSaveSwitch3() const = 0;
  virtual void SetSaveSwitch3(bool value) = 0;
  virtual bool GetSaveSwitch4() const = 0;
  virtual void SetSaveSwitch4(bool value) = 0;
  virtual bool GetClearModifiedOnSave() const = 0;
  virtual void SetClearModifiedOnSave(bool value) = 0;
  virtual int32_t GetPDFAConformance() const = 0;
  virtual void SetPDFAConformance(int32_t value) = 0;
  virtual bool GetLinearize() const = 0;
  virtual void SetLinearize(bool value) = 0;

 protected:
  ~ISaveOptions() = default;
};

// The fields are public: the document and its catalog object read and write them directly.
class CCommonDocProps final : public ISaveOptions {
 public:
  bool GetSaveSwitch1() const override { return m_saveSwitch1; }
  void SetSaveSwitch1(bool value) override { m_saveSwitch1 = value; }
  bool GetSaveSwitch2() const override { return m_saveSwitch2; }
  void SetSaveSwitch2(bool value) override { m_saveSwitch2 = value; }
  bool GetSaveSwitch3() const override { return m_saveSwitch3; }
  void SetSaveSwitch3(bool value) override { m_saveSwitch3 = value; }
  bool GetSaveSwitch4() const override { return m_saveSwitch4; }
  void SetSaveSwitch4(bool value) override { m_saveSwitch4 = value; }
  bool GetClearModifiedOnSave() const override { return m_clearModifiedOnSave; }
  void SetClearModifiedOnSave(bool value) override { m_clearModifiedOnSave = value; }
  int32_t GetPDFAConformance() const override { return m_pdfaConformance; }
  void SetPDFAConformance(int32_t value) override { m_pdfaConformance = value; }
  bool GetLinearize() const override { return m_linearize; }
  void SetLinearize(bool value) override { m_linearize = value; }

  // Revisions in the file and the index (0 = oldest) of the one the document shows.
  int32_t m_revisionCount = 1;
  int32_t m_currentRevision = 0;
  // The three characters of the header version ("1.7" for a new document).
  AString m_version{"1.7"};
  // The file was loaded or saved linearized.
  bool m_linearized = false;
  // The document changed since it was loaded (a repaired document counts as changed), or,
  // while only the first page of a linearized file is loaded, the load is still partial.
  bool m_modified = false;
  // Switch 1 renews the file identifier, 2 updates the modification date, 3 the XMP metadata,
  // 4 is the option the security handler gets when it writes the encryption dictionary.
  bool m_saveSwitch1 = true;
  bool m_saveSwitch2 = true;
  bool m_saveSwitch3 = false;
  bool m_saveSwitch4 = true;
  // A full save clears the modified mark.
  bool m_clearModifiedOnSave = true;
  // 0 none; part × 16 + 10, 11 or 12 for conformance a, b or u; 255 not read from the metadata yet.
  int32_t m_pdfaConformance = 0;
  // A full save writes a linearized file.
  bool m_linearize = false;
  // A full save writes a classic cross-reference table without object streams, whatever the
  // version (from 1.5 on the default is a cross-reference stream with object streams).
  bool m_classicXRef = false;
};

// The header version compared as text with `other` ("1.5"): the first min(length, 3) bytes
// decide; when they are equal a shorter version is the smaller.
bool VersionBelow(const AString& version, const char* other);

}  // namespace PDF
}  // namespace TQ
