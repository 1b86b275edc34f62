#include "engine/foundation/memory/ref_object.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"

namespace TQ {
namespace {

class CProbe : public CRefCounter<> {
 public:
  // With `selfCount`, the destructor releases the object once more and stores what that returned.
  explicit CProbe(int* destroyed, int* selfCount = nullptr)
      : m_destroyed(destroyed), m_selfCount(selfCount) {}
  ~CProbe() override {
    ++*m_destroyed;
    if (m_selfCount) *m_selfCount = Release();  // count already 0: no second destruction
  }

 private:
  int* m_destroyed;
  int* m_selfCount;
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
  auto* log = static_cast<Log::CLog*>(Log::CLog::Instance());
  ASSERT_NE(log, nullptr);
  const int32_t level = log->GetLevel();
  log->SetLevel(1);
  log->CreateLineLock();
  testing::internal::CaptureStderr();
  int destroyed = 0;
  int selfCount = -1;
  CProbe* p = new CProbe(&destroyed, &selfCount);
  EXPECT_NO_THROW(p->Release());
  const std::string output = testing::internal::GetCapturedStderr();
  log->SetLevel(level);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(selfCount, 0);
  // Throwing from a destructor would end the process: the misuse is logged instead.
  EXPECT_NE(output.find("(release of an object being destroyed)"), std::string::npos) << output;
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
