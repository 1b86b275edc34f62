#pragma once
// The objects around annotations' text: a page's reply threads and review states, the rich text
// of a markup annotation or text field, and multi-language texts. The first two stand for parts
// their engine owner keeps without counting: they hold the owner and go stale (ErrorInvalidUse)
// when the document replaces its content or the page they belong to is removed.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/winrt/wrap/anchor.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"

namespace TQ::PDF {
class CDoc;
class CRichText;
class IAnnot;
class IMultiLangText;
class IPage;
class IReplies;
}  // namespace TQ::PDF

namespace TQ::UWP::PDF {

class IAnnot;
class MultiLangText;
class Replies;
class Reply;
class RichText;

}  // namespace TQ::UWP::PDF

namespace TQ::UWP::XHTML {
class RichText;
}

namespace TQ::UWP::PDF {

// The reply list of a page: `replies` belongs to `page` (the engine page), which the object keeps.
Platform::CRuntimePtr<Replies> MakeReplies(::TQ::PDF::IReplies* replies, IRefObject* page,
                                           ::TQ::PDF::CDoc* doc);
// The rich text accessor `text` of `holder` (the engine annotation or field that keeps it).
Platform::CRuntimePtr<RichText> MakeRichText(::TQ::PDF::CRichText* text, IRefObject* holder,
                                             ::TQ::PDF::CDoc* doc);
// A new object over `text`, taken over; null gives null.
Platform::CRuntimePtr<MultiLangText> MakeMultiLangText(ISmartPtr<::TQ::PDF::IMultiLangText> text,
                                                       ::TQ::PDF::CDoc* doc);

// What a page removal calls before the page goes: every reply list, rich text and annotation
// part made over the page or its annotations goes stale.
void ExpirePagePart(::TQ::PDF::IPage* page);

namespace Impl {

class CReplies {
 public:
  CReplies(::TQ::PDF::IReplies* replies, IRefObject* page, ::TQ::PDF::CDoc* doc);

  // Stale once the document reloaded or the page was removed.
  const CAnchor& GetAnchor() const;

  Platform::CRuntimePtr<Reply> GetNextReply(IAnnot* annot, Reply* after);
  Platform::CRuntimePtr<Reply> AddReply(IAnnot* annot);
  void RemoveReply(Reply* reply);
  void RemoveReplies(IAnnot* annot);
  bool IsMarked(IAnnot* annot, const Platform::HString& user);
  void SetMarked(IAnnot* annot, const Platform::HString& user, bool marked);
  int32_t GetReviewState(IAnnot* annot, const Platform::HString& user);
  void SetReviewState(IAnnot* annot, const Platform::HString& user, int32_t state);
  Platform::HString GetNextAuthor(IAnnot* annot, const Platform::HString& author);

 private:
  CAnchor m_doc;
  CAnchor m_page;
  ::TQ::PDF::CDoc* m_owner;
  ::TQ::PDF::IReplies* m_replies;
};

class CRichText {
 public:
  CRichText(::TQ::PDF::CRichText* text, IRefObject* holder, ::TQ::PDF::CDoc* doc);

  const CAnchor& GetAnchor() const;

  Platform::HString GetXhtmlText();
  // Null or empty removes the rich text.
  void PutXhtmlText(const Platform::HString& value);
  Platform::HString GetDefaultStyle();
  void PutDefaultStyle(const Platform::HString& value);
  int32_t GetAlignment();
  void PutAlignment(int32_t value);
  // A new editable rich text built from the entries on each call.
  Platform::CRuntimePtr<::TQ::UWP::XHTML::RichText> GetContent();
  // The text writes itself into the entries; null removes the rich text, DS and Q.
  void PutContent(::TQ::UWP::XHTML::RichText* value);

 private:
  CAnchor m_doc;
  CAnchor m_holder;
  ::TQ::PDF::CRichText* m_text;
};

class CMultiLangText {
 public:
  CMultiLangText(ISmartPtr<::TQ::PDF::IMultiLangText> text, ::TQ::PDF::CDoc* doc);
  ~CMultiLangText();

  const CAnchor& GetAnchor() const { return m_anchor; }

  int32_t GetCount();
  // ErrorOutOfRange at or past Count (negative indexes included).
  Platform::HString GetLanguage(int32_t index);
  Platform::HString GetText(int32_t index);
  // Null arguments raise ErrorInvalidParam.
  void SetText(const Platform::HString& language, const Platform::HString& text);
  void Remove(const Platform::HString& language);

 private:
  CAnchor m_anchor;
  ISmartPtr<::TQ::PDF::IMultiLangText> m_text;
};

// Objects over a part of a new document of their own, for the boundary sweep.
Platform::CRuntimePtr<Replies> SampleReplies();
Platform::CRuntimePtr<RichText> SampleRichText();
Platform::CRuntimePtr<MultiLangText> SampleMultiLangText();

}  // namespace Impl
}  // namespace TQ::UWP::PDF
