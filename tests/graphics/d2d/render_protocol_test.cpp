// The rendering protocol of a drawing context, driven on a real bitmap context by a scripted
// renderer that writes down every call it gets: passes opened and closed around a step, the
// renderer told before a pass closes and deleted when it is done, errors raised again after the
// step's clean-up, a lost device.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/os/system_tools.h"
#include "platform/d2d/stand_in_hooks.h"
#include "tests/common/engine_error.h"

namespace TQ::Graphics {
namespace {

using Testing::ErrorOf;

// What the renderer does: how many blocks it has, its status, and a block whose Next raises.
struct Script {
  int blocks = 1;
  uint32_t status = 0;
  int failingBlock = -1;
  EngineErrorCode failure = ErrorInvalidFormat;
};

class CScriptedRenderer final : public CBaseMemObject, public IRenderer {
 public:
  // `context` names the context the renderer currently draws in.
  CScriptedRenderer(const Script& script, std::string& trace, ID2DContext* const& context)
      : m_script(script), m_trace(trace), m_context(context) {}
  ~CScriptedRenderer() override { m_trace += "delete;"; }

  void Begin(int32_t quality, const tq_matrix* matrix, const tq_rect* clip, uint32_t flags) override {
    m_trace += "Begin(" + std::to_string(quality) + (matrix ? ",m" : "") + (clip ? ",c" : "") + ");";
  }
  bool Next() override {
    m_trace += m_context->IsDrawing() ? "Next;" : "Next(no pass);";
    if (m_block == m_script.failingBlock) ThrowEngineError(m_script.failure);
    return ++m_block < m_script.blocks;
  }
  void SetActive(bool active) override {
    m_trace += active ? "on;" : "off;";
    // Told before the pass closes and after it opens, never outside one.
    if (!m_context->IsDrawing()) m_trace += "(outside a pass!);";
  }
  uint32_t GetStatus() override { return m_script.status; }

 private:
  Script m_script;
  std::string& m_trace;
  ID2DContext* const& m_context;
  int m_block = 0;
};

ISmartPtr<CD2DBitmapContext> NewContext() {
  const double dpi = 96;
  ISmartPtr<CD2DBitmapContext> context =
      OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(8, 8, dpi, dpi, false);
  EXPECT_TRUE(context && context->GetD2DTarget());
  return context;
}

TEST(RenderProtocolTest, StepsOpenCloseAndDeleteAsTheProtocolSays) {
  struct Case {
    const char* name;
    Script script;
    uint32_t flags;
    bool callerPass;  // the caller opens a pass before starting
    // After StartRendering: further steps (false: step, true: abort) and what each returns.
    std::vector<std::pair<bool, bool>> steps;
    bool started;
    EngineErrorCode error;  // raised by the last call
    std::string trace;
    uint32_t status;
    bool drawingAfter;
  };
  const Case cases[] = {
      {"one block in a pass of its own",
       {1, 7},
       0,
       false,
       {},
       false,
       0,
       "Begin(0);on;Next;off;delete;",
       7,
       false},
      {"one block in the caller's pass", {1, 7}, 0, true, {}, false, 0, "Begin(0);Next;off;delete;", 7, true},
      {"three blocks, each in its own pass",
       {3},
       0,
       false,
       {{false, true}, {false, false}, {false, false}},
       true,
       0,
       "Begin(0);on;Next;off;on;Next;off;on;Next;off;delete;",
       0,
       false},
      {"three blocks in the caller's pass",
       {3},
       0,
       true,
       {{false, true}, {false, false}},
       true,
       0,
       "Begin(0);Next;Next;Next;off;delete;",
       0,
       true},
      {"abort: no Next, deleted",
       {3},
       0,
       false,
       {{true, false}, {false, false}},
       true,
       0,
       "Begin(0);on;Next;off;delete;",
       0,
       false},
      {"abort in the caller's pass keeps it open",
       {3},
       0,
       true,
       {{true, false}},
       true,
       0,
       "Begin(0);Next;delete;",
       0,
       true},
      {"status under break-on-error: deleted with work left",
       {3, 4},
       RenderFlagBreakOnError,
       false,
       {},
       false,
       ErrorBreakProcessing,
       "Begin(0);on;Next;off;delete;",
       4,
       false},
      {"status without break-on-error is only reported",
       {3, 4},
       0,
       false,
       {{false, true}},
       true,
       0,
       "Begin(0);on;Next;off;on;Next;off;",
       4,
       false},
      {"a failing block in a pass of its own: closed again",
       {3, 0, 1, ErrorInvalidFormat},
       0,
       false,
       {{false, false}},
       true,
       ErrorInvalidFormat,
       "Begin(0);on;Next;off;on;Next;off;delete;",
       0,
       false},
      {"a failing block in the caller's pass: left open",
       {3, 0, 1, ErrorOutOfRange},
       0,
       true,
       {{false, false}},
       true,
       ErrorOutOfRange,
       "Begin(0);Next;Next;off;delete;",
       0,
       true},
      {"a failing first block",
       {3, 0, 0, ErrorInvalidFormat},
       0,
       false,
       {},
       false,
       ErrorInvalidFormat,
       "Begin(0);on;Next;off;delete;",
       0,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string trace;
    ISmartPtr<CD2DBitmapContext> context = NewContext();
    ASSERT_TRUE(context);
    ID2DContext* const where = context.Get();
    if (c.callerPass) {
      ASSERT_TRUE(context->BeginDraw());
    }
    EngineErrorCode error = 0;
    bool result = false;
    error = ErrorOf([&] {
      result =
          context->StartRendering(new CScriptedRenderer(c.script, trace, where), nullptr, nullptr, c.flags);
    });
    if (c.steps.empty()) {
      EXPECT_EQ(error, c.error);
    } else {
      EXPECT_EQ(error, 0);
    }
    EXPECT_EQ(result, c.started);
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const bool last = i + 1 == c.steps.size();
      bool more = false;
      error = ErrorOf([&] { more = context->RenderStep(c.steps[i].first); });
      EXPECT_EQ(error, last ? c.error : 0) << "step " << i;
      if (error == 0) {
        EXPECT_EQ(more, c.steps[i].second) << "step " << i;
      }
    }
    // The abort cases' "off" comes from the caller's pass being the renderer's to leave only when
    // a block finishes; the expected traces say which.
    EXPECT_EQ(trace, c.trace);
    EXPECT_EQ(context->GetStatus(), c.status);
    EXPECT_EQ(context->IsDrawing(), c.drawingAfter);
    // Whatever happened, the renderer is gone now: a further step finds none (and breaks under
    // break-on-error).
    bool more = true;
    EXPECT_EQ(ErrorOf([&] { more = context->RenderStep(false); }),
              c.flags & RenderFlagBreakOnError ? ErrorBreakProcessing : 0);
    EXPECT_FALSE(more && c.error == 0);
    if (c.callerPass) context->EndDraw();
  }
}

TEST(RenderProtocolTest, StartingWithoutARenderer) {
  ISmartPtr<CD2DBitmapContext> context = NewContext();
  ASSERT_TRUE(context);
  EXPECT_FALSE(context->StartRendering(nullptr, nullptr, nullptr, 0));
  EXPECT_FALSE(context->RenderStep(false));
  EXPECT_EQ(ErrorOf([&] { context->StartRendering(nullptr, nullptr, nullptr, RenderFlagBreakOnError); }),
            ErrorBreakProcessing);
  // The flags stay with the context: a step without a renderer breaks as well.
  EXPECT_EQ(ErrorOf([&] { context->RenderStep(false); }), ErrorBreakProcessing);
}

TEST(RenderProtocolTest, BeginGetsQualityMatrixClipAndFlags) {
  std::string trace;
  ISmartPtr<CD2DBitmapContext> context = NewContext();
  ASSERT_TRUE(context);
  ID2DContext* const where = context.Get();
  context->SetQualityLevel(14);
  const tq_matrix matrix(2, 0, 0, 2, 0, 0);
  const tq_rect clip(0, 0, 4, 4);
  EXPECT_TRUE(context->StartRendering(new CScriptedRenderer({2}, trace, where), &matrix, &clip, 0x1000));
  EXPECT_EQ(context->GetRenderFlags(), 0x1000u);
  EXPECT_FALSE(context->RenderStep(false));
  EXPECT_EQ(trace, "Begin(14,m,c);on;Next;off;on;Next;off;delete;");
}

TEST(RenderProtocolTest, StartingAgainInsideAnOpenPassEndsThatPassFirst) {
  std::string first, second;
  ISmartPtr<CD2DBitmapContext> context = NewContext();
  ASSERT_TRUE(context);
  ID2DContext* const where = context.Get();
  ASSERT_TRUE(context->BeginDraw());
  EXPECT_TRUE(context->StartRendering(new CScriptedRenderer({3}, first, where), nullptr, nullptr, 0));
  EXPECT_TRUE(context->IsDrawing());
  EXPECT_TRUE(context->StartRendering(new CScriptedRenderer({2}, second, where), nullptr, nullptr, 0));
  EXPECT_EQ(first, "Begin(0);Next;off;delete;");
  EXPECT_EQ(second, "Begin(0);on;Next;off;");
  EXPECT_FALSE(context->IsDrawing());
}

TEST(RenderProtocolTest, ALostDeviceDropsTheRendererAndSetsTheStatusBit) {
  std::string trace;
  ISmartPtr<CD2DBitmapContext> context = NewContext();
  ASSERT_TRUE(context);
  ID2DContext* const where = context.Get();
  Platform::InjectStandInFault(Platform::StandInCall::EndDraw, D2DERR_RECREATE_TARGET);
  // The step that saw it answers as usual.
  EXPECT_TRUE(context->StartRendering(new CScriptedRenderer({3, 2}, trace, where), nullptr, nullptr, 0));
  Platform::ClearStandInFaults();
  EXPECT_EQ(trace, "Begin(0);on;Next;off;delete;");
  EXPECT_EQ(context->GetStatus(), StatusDeviceLost);
  EXPECT_FALSE(context->IsDrawing());
  EXPECT_FALSE(context->RenderStep(false));
  // The bit stays until the next render starts.
  EXPECT_EQ(context->GetStatus(), StatusDeviceLost);
  EXPECT_FALSE(context->StartRendering(nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(context->GetStatus(), 0u);
}

TEST(RenderProtocolTest, ARunningRenderMovesToAnotherContext) {
  std::string trace, replaced;
  ISmartPtr<CD2DBitmapContext> from = NewContext();
  ISmartPtr<CD2DBitmapContext> to = NewContext();
  ASSERT_TRUE(from && to);
  ID2DContext* where = from.Get();
  ID2DContext* const other = to.Get();
  EXPECT_TRUE(from->StartRendering(new CScriptedRenderer({3}, trace, where), nullptr, nullptr, 0));
  EXPECT_TRUE(to->StartRendering(new CScriptedRenderer({5}, replaced, other), nullptr, nullptr, 0));
  bool stepPass = true;
  IRenderer* renderer = from->DetachRenderer(stepPass);
  ASSERT_NE(renderer, nullptr);
  EXPECT_FALSE(stepPass);
  EXPECT_FALSE(from->RenderStep(false));
  // The renderer it replaces is deleted without being told anything.
  where = other;
  to->AttachRenderer(renderer, false);
  EXPECT_EQ(replaced, "Begin(0);on;Next;off;delete;");
  EXPECT_TRUE(to->RenderStep(false));
  EXPECT_FALSE(to->RenderStep(false));
  EXPECT_EQ(trace, "Begin(0);on;Next;off;on;Next;off;on;Next;off;delete;");
}

}  // namespace
}  // namespace TQ::Graphics
