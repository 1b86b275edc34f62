#pragma once
// Article threads: the catalog's "Threads" list, each thread with its ring of beads (rectangles
// on pages, linked through "N" and "V") and its information dictionary "I". Every page lists
// its beads in "B". Rings read from a file are walked once each and end where they loop, even
// when they never come back to the thread's first bead.

#include <cstdint>
#include <vector>

#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/records/date_record.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/document/doc_object_t.h"

namespace TQ {
namespace PDF {

class CArticle;
class CArticlePage;
class CPage;

class IArticles {
 public:
  virtual uint32_t GetCount() = 0;
  // ErrorOutOfRange without such an entry.
  virtual ISmartPtr<CArticle> GetAt(uint32_t index) = 0;
  virtual ISmartPtr<CArticle> AddArticle(const char16_t* title) = 0;
  virtual void RemoveAt(uint32_t index) = 0;

 protected:
  ~IArticles() = default;
};

class IArticleProperties {
 public:
  virtual uint32_t GetPropertyCount() = 0;
  virtual ISmartPtr<IStr> GetPropertyKey(uint32_t index) = 0;
  virtual ISmartPtr<IStr> GetPropertyValue(const char16_t* key) = 0;
  virtual void SetPropertyValue(const char16_t* key, const char16_t* value) = 0;
  virtual DateRecord GetCreationDate() = 0;
  virtual DateRecord GetModDate() = 0;

 protected:
  ~IArticleProperties() = default;
};

class IArticle : public IRefObject {
 public:
  virtual IArticleProperties* GetProperties() = 0;
  virtual uint32_t GetBeadCount() = 0;
  virtual ISmartPtr<CArticlePage> GetBead(uint32_t index) = 0;
  virtual ISmartPtr<CArticlePage> AddBead(CPage* page) = 0;
  virtual ISmartPtr<CArticlePage> InsertBead(CPage* page, uint32_t position) = 0;
  virtual void MoveBead(uint32_t from, uint32_t to) = 0;
  virtual void RemoveBead(uint32_t position) = 0;
  // -1 for a bead of another thread, or null.
  virtual int32_t IndexOfBead(CArticlePage* bead) = 0;

 protected:
  ~IArticle() = default;
};

class IArticlePage : public IRefObject {
 public:
  virtual ISmartPtr<CPage> GetPage() = 0;
  virtual ISmartPtr<CArticle> GetArticle() = 0;
  virtual tq_rect GetRect() = 0;
  virtual void SetRect(const tq_rect& rect) = 0;

 protected:
  ~IArticlePage() = default;
};

// The thread list of a catalog; a plain object owned by the catalog object.
class CArticles final : public IArticles {
 public:
  explicit CArticles(IDictionary* catalog);

  uint32_t GetCount() override;
  ISmartPtr<CArticle> GetAt(uint32_t index) override;
  ISmartPtr<CArticle> AddArticle(const char16_t* title) override;
  void RemoveAt(uint32_t index) override;

 private:
  IDictionary* m_catalog;
};

class CArticle final : public CDocObjectT<IArticle>, public IArticleProperties {
 public:
  static constexpr int32_t kKind = DocObjectArticle;
  explicit CArticle(IDictionary* thread);
  int32_t GetKindTag() const override { return kKind; }

  IArticleProperties* GetProperties() override { return this; }
  uint32_t GetBeadCount() override;
  ISmartPtr<CArticlePage> GetBead(uint32_t index) override;
  ISmartPtr<CArticlePage> AddBead(CPage* page) override;
  ISmartPtr<CArticlePage> InsertBead(CPage* page, uint32_t position) override;
  void MoveBead(uint32_t from, uint32_t to) override;
  // Exchanges the places of two beads in the ring (and "F" when one of them is first).
  void SwapBeads(uint32_t first, uint32_t second);
  void RemoveBead(uint32_t position) override;
  int32_t IndexOfBead(CArticlePage* bead) override;

  uint32_t GetPropertyCount() override;
  ISmartPtr<IStr> GetPropertyKey(uint32_t index) override;
  ISmartPtr<IStr> GetPropertyValue(const char16_t* key) override;
  void SetPropertyValue(const char16_t* key, const char16_t* value) override;
  DateRecord GetCreationDate() override { return GetDate("CreationDate"); }
  DateRecord GetModDate() override { return GetDate("ModDate"); }

  // Stores the current date under `key` of "I".
  void StampDate(const char* key);

 private:
  ~CArticle() override = default;

  std::vector<IDictionary*>& Beads();
  IDictionary* GetInfo(bool create);
  DateRecord GetDate(const char* key);
  // Takes the bead out of the ring: its neighbours are joined, and the next one becomes the
  // first bead when it was the first.
  void Unlink(uint32_t position);
  // Links `bead` in before the bead now at `position` (the first bead at the end).
  void LinkBefore(IDictionary* bead, uint32_t position);

  std::vector<IDictionary*> m_beads;
  bool m_beadsRead = false;
};

class CArticlePage final : public CDocObjectT<IArticlePage> {
 public:
  static constexpr int32_t kKind = DocObjectArticleBead;
  explicit CArticlePage(IDictionary* bead);
  int32_t GetKindTag() const override { return kKind; }

  ISmartPtr<CPage> GetPage() override;
  ISmartPtr<CArticle> GetArticle() override;
  tq_rect GetRect() override;
  void SetRect(const tq_rect& rect) override;

 private:
  ~CArticlePage() override = default;
};

}  // namespace PDF
}  // namespace TQ
