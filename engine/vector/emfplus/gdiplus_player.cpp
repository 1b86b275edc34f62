/*
 * Joins EMF+ playback to a running GDI import. The object at its core is both the player the
 * import feeds record blocks to and the host its own CGDIPlusImporter calls back. Those callbacks
 * are answered from the CGDIImporter, so the drawing, status flags, transform and font builders
 * are shared between the two.
 */
#include "engine/vector/emf/gdi_importer.h"
#include "engine/vector/emfplus/gdiplus_host.h"
#include "engine/vector/emfplus/gdiplus_importer.h"

namespace TQ::PDF {

namespace {

class CGDIPlusPlayer final : public IEmfPlusPlayer, public IGDIPlusHost {
 public:
  // The importer is kept by reference and must outlive the player; m_plus receives the player as
  // its host.
  explicit CGDIPlusPlayer(CGDIImporter& importer) : m_importer(importer), m_plus(*this) {}

  bool ProcessRecords(const uint8_t* records, uint32_t length) override {
    return m_plus.PlayEmfPlus(records, length);
  }
  void ReleaseClipState() override { m_plus.ReleaseClipState(); }

  Content::CPDFGraphics& GetGraphics() override { return *m_importer.GetGraphics(); }
  const tq_matrix& GetDeviceMatrix() const override { return m_importer.GetDeviceMatrix(); }
  // The edges are widened to double before subtracting: left 10 and right 110 give a width of 100.
  tq_rect GetDeviceBounds() const override {
    const GDI::EmfRect& b = m_importer.GetBounds();
    return tq_rect(b.left, b.top, double(b.right) - b.left, double(b.bottom) - b.top);
  }
  tq_point GetNativeResolution() const override {
    return {m_importer.GetResolutionX(), m_importer.GetResolutionY()};
  }
  uint32_t GetImportOptions() const override { return m_importer.GetFlags(); }
  void AddResultFlags(uint32_t flags) override { m_importer.AddStatus(flags); }
  void SetTransform(const tq_matrix& matrix) override { m_importer.SetTransform(matrix); }
  IObjectFactory* GetTarget() const override { return m_importer.GetTarget(); }
  IDOMService* GetDOM() const override { return m_importer.GetDOM(); }
  IFontBuilder* GetFontBuilder(CFont* font) override { return m_importer.GetFontBuilder(font); }
  uint32_t GetDepth() const override { return m_importer.GetDepth(); }

 private:
  CGDIImporter& m_importer;
  CGDIPlusImporter m_plus;
};

}  // namespace

std::unique_ptr<IEmfPlusPlayer> CreateEmfPlusPlayer(CGDIImporter& importer) {
  return std::make_unique<CGDIPlusPlayer>(importer);
}

}  // namespace TQ::PDF
