#pragma once
// One parsed reference: a web address, a drive or UNC path, a virtual package path or a path
// relative to a base. Every reference the importers, the layouter and the document structure
// meet is parsed, resolved, normalised and joined back into text through this record.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"

namespace TQ {

class CUrlParts {
 public:
  CUrlParts() = default;
  // Parses `text` and resolves it against `base` (null: none).
  CUrlParts(const WString& text, const CUrlParts* base);

  static CUrlParts FromRootAndName(const WString& root, const char16_t* name);
  void CopyFrom(const CUrlParts& other) { *this = other; }

  // Scheme and root, then the segments with "/" (with a scheme) or "\" between them, the query
  // and, unless omitted, the fragment.
  WString ToString(bool omitFragment) const;
  // The text as a 7-bit URI: characters outside the URI syntax percent-encoded from UTF-8, the
  // host in lower case. The user information is kept. Text the URI service cannot read is
  // escaped byte by byte.
  WString Normalized() const;

  CUrlParts GetFolder() const;
  const WString& GetRoot() const { return m_root; }
  const WString& GetQuery() const { return m_query; }
  const WString& GetPassword() const { return m_password; }
  const WString& GetScheme() const { return m_scheme; }
  const WString& GetFragment() const { return m_fragment; }
  const WString& GetUser() const { return m_user; }
  const tq_vector<WString>& GetSegments() const { return m_segments; }
  WString GetFileName() const;
  void SetFragment(const WString& fragment) { m_fragment = fragment; }
  void SetQuery(const WString& query) { m_query = query; }
  void ClearUserInfo() {
    m_user.clear();
    m_password.clear();
  }
  bool IsEmpty() const { return m_root.empty() && m_segments.empty(); }
  bool HasScheme() const { return !m_scheme.empty(); }

  // True for "http://" and "https://" exactly.
  bool IsWeb() const;
  // Roots compare ignoring case, segments with it.
  bool SameRoot(const CUrlParts& other) const;
  bool SameSegments(const CUrlParts& other) const;
  // Same kind of scheme (equal, both web or both not web), same root and the same segments apart
  // from trailing separators; query and fragment are not compared.
  bool Equivalent(const CUrlParts& other) const;
  // Equivalent with equal queries.
  bool Equals(const CUrlParts& other) const;
  // Folder levels this resource lies below the folder of `other`: 0 in the same folder, -1 outside.
  int32_t DepthBelow(const CUrlParts& other) const;
  // Percent-encode (or decode) every segment, the fragment and every "&"-separated query piece;
  // a failing URI service raises ErrorLibrary.
  void Escape();
  void Unescape();

 private:
  void Parse(const WString& text, const CUrlParts* base);
  void ParseBookReference(const WString& reference, const CUrlParts* base);
  void ApplyPath(const WString& path);

  WString m_root;
  WString m_fragment;
  WString m_scheme;
  WString m_query;
  WString m_user;
  WString m_password;
  tq_vector<WString> m_segments;
};

}  // namespace TQ
