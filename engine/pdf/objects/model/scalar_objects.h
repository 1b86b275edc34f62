#pragma once
// The scalar objects and null. Every scalar kind has an inline class holding only the value
// (direct values inside arrays and dictionaries) and a full class adding flags and an object
// number (the top value of an indirect object).

#include <cstdint>
#include <string_view>
#include <utility>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/pdf/objects/model/arena_object.h"
#include "engine/pdf/objects/model/object.h"

namespace TQ {
namespace PDF {

// Flags and object number over an inline class.
template <class TInline>
class CFullObject : public TInline {
 public:
  template <class... Args>
  CFullObject(bool parsed, Args&&... args)
      : TInline(std::forward<Args>(args)...), m_flags(parsed ? 0 : FlagCreated) {}
  uint8_t GetFlags() const override { return m_flags; }
  void SetFlags(uint8_t flags) override { m_flags = flags; }
  uint32_t GetObjNum() const override { return m_objNum; }
  void SetObjNum(uint32_t number) override { m_objNum = number; }

 protected:
  uint8_t m_flags;
  uint32_t m_objNum = 0;
};

// The IObject part shared by the inline classes: no flags, no number.
template <class I>
class CInlineObject : public I, public CArenaObject {
 public:
  uint8_t GetFlags() const override { return 0; }
  void SetFlags(uint8_t) override {}
  uint32_t GetObjNum() const override { return 0; }
  void SetObjNum(uint32_t) override {}
  void Accept(IObjectWalker* walker, uint32_t walkFlags) override;

 protected:
  // Cloned scalars are inline unless the source is the value of an indirect object.
  bool CloneInline() const { return !(this->GetFlags() & FlagIndirect); }
};

class CInlineBoolean : public CInlineObject<IBoolean> {
 public:
  explicit CInlineBoolean(bool value) : m_value(value ? 1 : 0) {}
  int32_t GetType() const override { return ObjectBoolean; }
  void Write(IStreamWriter* writer) override;
  IObject* Clone(IObjectFactory* factory, IIndirectCloner* cloner) override;
  bool GetValue() const override { return m_value != 0; }

 private:
  uint8_t m_value;
};

class CBoolean final : public CFullObject<CInlineBoolean> {
 public:
  CBoolean(bool value, bool parsed) : CFullObject(parsed, value) {}
};

class CInlineNumeric : public CInlineObject<INumeric> {
 public:
  explicit CInlineNumeric(double value) : m_value(value) {}
  int32_t GetType() const override { return ObjectNumeric; }
  void Write(IStreamWriter* writer) override;
  IObject* Clone(IObjectFactory* factory, IIndirectCloner* cloner) override;
  int32_t GetInt() const override;
  uint32_t GetUInt() const override;
  double GetReal() const override { return m_value; }

 private:
  double m_value;
};

class CNumeric final : public CFullObject<CInlineNumeric> {
 public:
  CNumeric(double value, bool parsed) : CFullObject(parsed, value) {}
};

// A number read from a file. It is written back so that it reads as the same value, and its
// clones keep that.
class CInlineReadNumeric : public CInlineNumeric {
 public:
  using CInlineNumeric::CInlineNumeric;
  void Write(IStreamWriter* writer) override;
  IObject* Clone(IObjectFactory* factory, IIndirectCloner* cloner) override;
};

class CReadNumeric final : public CFullObject<CInlineReadNumeric> {
 public:
  explicit CReadNumeric(double value) : CFullObject(true, value) {}
};

// A number read from a file whose token the value alone would not give back: an integer beyond
// the reach of a double, or a token the reader took only in part. It is written as it stood.
class CInlineTokenNumeric : public CInlineReadNumeric {
 public:
  CInlineTokenNumeric(double value, std::string_view token) : CInlineReadNumeric(value), m_token(token) {}
  void Write(IStreamWriter* writer) override;
  IObject* Clone(IObjectFactory* factory, IIndirectCloner* cloner) override;

 private:
  AString m_token;
};

class CTokenNumeric final : public CFullObject<CInlineTokenNumeric> {
 public:
  CTokenNumeric(double value, std::string_view token) : CFullObject(true, value, token) {}
};

class CInlineName : public CInlineObject<IName> {
 public:
  explicit CInlineName(std::string_view value) : m_value(value) {}
  int32_t GetType() const override { return ObjectName; }
  void Write(IStreamWriter* writer) override;
  IObject* Clone(IObjectFactory* factory, IIndirectCloner* cloner) override;
  const AString& GetValue() const override { return m_value; }

 private:
  AString m_value;
};

class CName final : public CFullObject<CInlineName> {
 public:
  CName(std::string_view value, bool parsed) : CFullObject(parsed, value) {}
};

class CInlineString : public CInlineObject<IString> {
 public:
  explicit CInlineString(std::string_view value) : m_value(value) {}
  explicit CInlineString(AString&& value) : m_value(std::move(value)) {}
  int32_t GetType() const override { return ObjectString; }
  void Write(IStreamWriter* writer) override;
  IObject* Clone(IObjectFactory* factory, IIndirectCloner* cloner) override;
  const AString& GetValue() const override { return m_value; }
  ISmartPtr<IStr> GetText() const override;
  bool EqualsText(const char16_t* text) const override;

 private:
  AString m_value;
};

class CString final : public CFullObject<CInlineString> {
 public:
  CString(std::string_view value, bool parsed) : CFullObject(parsed, value) {}
};

class CNull final : public INull, public CArenaObject {
 public:
  explicit CNull(bool parsed) : m_flags(parsed ? 0 : FlagCreated) {}
  int32_t GetType() const override { return ObjectNull; }
  uint8_t GetFlags() const override { return m_flags; }
  void SetFlags(uint8_t flags) override { m_flags = flags; }
  uint32_t GetObjNum() const override { return m_objNum; }
  void SetObjNum(uint32_t number) override { m_objNum = number; }
  void Write(IStreamWriter* writer) override;
  void Accept(IObjectWalker* walker, uint32_t walkFlags) override;
  IObject* Clone(IObjectFactory* factory, IIndirectCloner* cloner) override;

 private:
  uint8_t m_flags;
  uint32_t m_objNum = 0;
};

}  // namespace PDF
}  // namespace TQ
