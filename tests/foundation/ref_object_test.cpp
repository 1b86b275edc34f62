#include "engine/foundation/ref_object.h"

#include <gtest/gtest.h>

#include "engine/foundation/errors.h"

namespace TQ {
namespace {

class CProbe : public CRefCounter<> {
public:
  explicit CProbe(int* destroyed, bool releaseSelf = false) : m_destroyed(destroyed), m_releaseSelf(releaseSelf) {}
  ~CProbe() override {
    ++*m_destroyed;
    if (m_releaseSelf) m_selfCount = Release();  // count already 0: no second destruction
  }
  int m_selfCount = -1;

private:
  int* m_destroyed;
  bool m_releaseSelf;
};

class CThrowing : public CRefCounter<> {
public:
  CThrowing() { ThrowEngineError(ErrorInvalidFormat); }
};

TEST(CountedObjects, CountsFromOneAndDestroysAtZero) {
  int destroyed = 0;
  CProbe* p = new CProbe(&destroyed);
  EXPECT_EQ(p->GetType(), 1);
  EXPECT_EQ(p->AddRef(), 2);
  EXPECT_EQ(p->Release(), 1);
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(p->Release(), 0);
  EXPECT_EQ(destroyed, 1);
}

TEST(CountedObjects, ReleaseFromItsOwnDestructorStartsNoSecondDestruction) {
  int destroyed = 0;
  CProbe* p = new CProbe(&destroyed, true);
  EXPECT_NO_THROW(p->Release());
  EXPECT_EQ(destroyed, 1);
}

TEST(CountedObjects, FailedConstructionLeaksNothing) {
  // Under the leak checker a lost block fails the run.
  EXPECT_THROW(MakeRef<CThrowing>(), IException);
}

TEST(SmartPointer, CopiesAddAndResetsRelease) {
  int destroyed = 0;
  ISmartPtr<CProbe> a = ISmartPtr<CProbe>::Adopt(new CProbe(&destroyed));
  {
    ISmartPtr<CProbe> b = a;
    EXPECT_EQ(a->AddRef(), 3);
    a->Release();
    b = a;  // the pointer already held
    b.Assign(a.Get());
    EXPECT_EQ(a->AddRef(), 3);
    a->Release();
    ISmartPtr<CProbe>& self = b;
    b = self;
    EXPECT_EQ(a->AddRef(), 3);
    a->Release();
  }
  EXPECT_EQ(a->AddRef(), 2);
  a->Release();

  ISmartPtr<CProbe> empty;
  empty.Reset();
  EXPECT_FALSE(empty);

  CProbe* raw = a.Get();
  raw->AddRef();
  SafeReleaseNull(raw);
  EXPECT_EQ(raw, nullptr);
  a.Reset();
  EXPECT_EQ(destroyed, 1);
}

}  // namespace
}  // namespace TQ
