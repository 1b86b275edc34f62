#pragma once
// The application's object factory: the one place where code outside a subsystem creates that
// subsystem's objects.

namespace TQ {

class IAppFactory {
 protected:
  ~IAppFactory() = default;
};

class CAppFactory final : public IAppFactory {
 public:
  CAppFactory();
  ~CAppFactory();
  CAppFactory(const CAppFactory&) = delete;
  CAppFactory& operator=(const CAppFactory&) = delete;
};

}  // namespace TQ
