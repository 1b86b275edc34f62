/*
 * Declares the interfaces through which markup code can work with classes it knows only by name. A
 * provider turns a name into an IXamlType, the type makes instances and finds members, and a
 * member reads or writes a value on an instance passed to it. Type and member objects describe
 * classes, so the instance is an argument of each call that touches one.
 */
#pragma once
// The markup services' view of types: a provider answers, by full name, the types markup names,
// their members and how texts become values. Libraries with markup-visible classes implement it.

#include <cstdint>
#include <vector>

#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"

namespace TQ::Platform::Xaml {

// The values are written out and the width is fixed, so reordering the names must not change the
// numbers.
enum class TypeKind : int32_t { Primitive = 0, Metadata = 1, Custom = 2 };

struct TypeName {
  HString Name;
  TypeKind Kind = TypeKind::Primitive;
};

struct XmlnsDefinition {
  HString XmlNamespace;
  HString Namespace;
};

// Types and members refer to each other, so one has to be declared ahead.
class IXamlMember;

class IXamlType : public IRuntimeObject {
 public:
  virtual CRuntimePtr<IXamlType> GetBaseType() = 0;
  virtual CRuntimePtr<IXamlMember> GetContentProperty() = 0;
  virtual HString GetFullName() = 0;
  virtual bool GetIsArray() = 0;
  virtual bool GetIsCollection() = 0;
  virtual bool GetIsConstructible() = 0;
  virtual bool GetIsDictionary() = 0;
  virtual bool GetIsMarkupExtension() = 0;
  virtual bool GetIsBindable() = 0;
  virtual CRuntimePtr<IXamlType> GetItemType() = 0;
  virtual CRuntimePtr<IXamlType> GetKeyType() = 0;
  virtual TypeName GetUnderlyingType() = 0;
  virtual CRuntimePtr<IRuntimeObject> ActivateInstance() = 0;
  virtual CRuntimePtr<IRuntimeObject> CreateFromString(const HString& value) = 0;
  virtual CRuntimePtr<IXamlMember> GetMember(const HString& name) = 0;
  virtual void AddToVector(IRuntimeObject* instance, IRuntimeObject* value) = 0;
  virtual void AddToMap(IRuntimeObject* instance, IRuntimeObject* key, IRuntimeObject* value) = 0;
  virtual void RunInitializer() = 0;

 protected:
  // Protected and not virtual: a holder of the interface cannot delete through it and gives up its
  // CRuntimePtr instead. The other two interfaces do the same.
  ~IXamlType() = default;
};

class IXamlMember : public IRuntimeObject {
 public:
  virtual bool GetIsAttachable() = 0;
  virtual bool GetIsDependencyProperty() = 0;
  virtual bool GetIsReadOnly() = 0;
  virtual HString GetName() = 0;
  virtual CRuntimePtr<IXamlType> GetTargetType() = 0;
  virtual CRuntimePtr<IXamlType> GetType() = 0;
  // For an attachable member, `instance` is the object carrying the value, which need not be of
  // the type that declares the member.
  virtual CRuntimePtr<IRuntimeObject> GetValue(IRuntimeObject* instance) = 0;
  virtual void SetValue(IRuntimeObject* instance, IRuntimeObject* value) = 0;

 protected:
  ~IXamlMember() = default;
};

class IXamlMetadataProvider : public IRuntimeObject {
 public:
  virtual CRuntimePtr<IXamlType> GetXamlType(const TypeName& type) = 0;
  virtual CRuntimePtr<IXamlType> GetXamlType(const HString& fullName) = 0;
  virtual std::vector<XmlnsDefinition> GetXmlnsDefinitions() = 0;

 protected:
  ~IXamlMetadataProvider() = default;
};

}  // namespace TQ::Platform::Xaml
