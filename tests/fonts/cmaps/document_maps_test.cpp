// The document's map loaders: names through the application, streams once per stream object and
// once per text, UseCMap parents, and UseCMap chains that loop or run deep.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/fonts/cmaps/cmap.h"
#include "engine/fonts/cmaps/umap.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/objects/dom/dom.h"
#include "tests/common/engine_error.h"
#include "tests/common/heap_peak.h"
#include "tests/common/cpu_time.h"

namespace TQ::PDF {
namespace {

class DocumentMaps : public ::testing::Test {
 protected:
  IObjectFactory* F() { return m_dom.GetObjectStorage(); }

  IStreamObject* Stream(const std::string& text) {
    ISmartPtr<CMemoryStream> data = CMemoryStream::Create();
    data->Write(text.data(), static_cast<uint32_t>(text.size()));
    data->Rewind();
    return F()->CreateStream(F()->CreateDictEntries(), ISmartPtr<IStream>(data.Get()), false);
  }
  static void Use(IStreamObject* child, IObject* parent) { child->Set("UseCMap", parent); }

  ISmartPtr<ICMap> CMap(IObject* object) {
    ISmartPtr<ICMap> map;
    m_dom.LoadCMap(object, map);
    return map;
  }
  ISmartPtr<IUMap> UMap(IObject* object) {
    ISmartPtr<IUMap> map;
    m_dom.LoadUMap(object, map);
    return map;
  }
  // How many parents a map has above it.
  static int ChainLength(ICMap* map) {
    int n = 0;
    while ((map = static_cast<CCMap*>(map)->GetParent())) ++n;
    return n;
  }

  CDom m_dom;
};

TEST_F(DocumentMaps, NamesComeFromTheApplication) {
  ISmartPtr<CCMap> named;
  CApp::Instance()->GetCMap(named, "UniJIS-UCS2-H");
  EXPECT_EQ(CMap(F()->CreateName("UniJIS-UCS2-H", true, false)).Get(), named.Get());
  EXPECT_TRUE(CMap(F()->CreateName("Identity-V", true, false))->IsIdentity());
  EXPECT_FALSE(CMap(F()->CreateName("No-Such-CMap", true, false)));
  ISmartPtr<IUMap> ucs2 = UMap(F()->CreateName("Adobe-Japan1-UCS2", true, false));
  ASSERT_TRUE(ucs2);
  WString text;
  EXPECT_TRUE(ucs2->CodeToUnicode(0x4B03, text));
  // Nothing, and objects that are no name or stream, give none.
  EXPECT_FALSE(CMap(nullptr));
  EXPECT_FALSE(CMap(F()->CreateInteger(5)));
  EXPECT_FALSE(UMap(F()->CreateArray(false)));
}

TEST_F(DocumentMaps, StreamsAreReadOncePerStreamAndPerText) {
  const std::string text = "1 begincidchar <41> 7 endcidchar";
  IStreamObject* first = Stream(text);
  IStreamObject* twin = Stream(text);
  IStreamObject* other = Stream("1 begincidchar <41> 8 endcidchar");
  ISmartPtr<ICMap> map = CMap(first);
  ASSERT_TRUE(map);
  EXPECT_EQ(map->CodeToCID(0x41, 0), 7u);
  EXPECT_EQ(CMap(first).Get(), map.Get());
  EXPECT_EQ(CMap(F()->CreateReference(first)).Get(), map.Get());
  EXPECT_EQ(CMap(twin).Get(), map.Get());
  EXPECT_NE(CMap(other).Get(), map.Get());
  // The Unicode maps keep their own caches; an empty stream gives none.
  EXPECT_FALSE(UMap(Stream("")));
  ISmartPtr<IUMap> umap = UMap(Stream("1 beginbfchar <41> <0061> endbfchar"));
  ASSERT_TRUE(umap);
  EXPECT_EQ(UMap(Stream("1 beginbfchar <41> <0061> endbfchar")).Get(), umap.Get());
  // Malformed text raises the map's error.
  EXPECT_EQ(Testing::ErrorOf([&] { CMap(Stream("1 begincidchar <41")); }), ErrorInvalidFormat);
}

// A map stream that inflates past 16 MB is refused in either role, without holding its text:
// the font reads without it. One just under the bound is read.
TEST_F(DocumentMaps, MapStreamsDecodeThroughASizeBound) {
  auto flate = [&](const std::string& text, size_t padding) {
    std::string data = text;
    data.append(padding, ' ');
    IStreamObject* stream = Stream("");
    stream->Set("Filter", F()->CreateName("FlateDecode", true, false));
    ISmartPtr<CMemoryStream> plain = CMemoryStream::Create();
    plain->Write(data.data(), static_cast<uint32_t>(data.size()));
    ISmartPtr<IStream> in(plain.Get());
    m_dom.EncodeStream(stream, in, nullptr);
    return stream;
  };
  IStreamObject* bigCMap = flate("1 begincidchar <41> 7 endcidchar", 48u << 20);
  IStreamObject* bigUMap = flate("1 beginbfchar <41> <0061> endbfchar", 48u << 20);
  IStreamObject* fits = flate("1 begincidchar <41> 9 endcidchar", 1u << 20);
  const int64_t peak = Testing::HeapPeak::Of([&] {
    EXPECT_FALSE(CMap(bigCMap));
    EXPECT_FALSE(UMap(bigUMap));
  });
  if (Testing::HeapPeak::Available()) {
    EXPECT_LT(peak, 40 << 20);  // the bound and a copy while the data grows
  }
  ISmartPtr<ICMap> map = CMap(fits);
  ASSERT_TRUE(map);
  EXPECT_EQ(map->CodeToCID(0x41, 0), 9u);
}

TEST_F(DocumentMaps, UseCMapBecomesTheParent) {
  IStreamObject* vertical = Stream("1 begincidchar <3001> 7887 endcidchar");
  Use(vertical, F()->CreateName("UniJIS-UCS2-H", true, false));
  ISmartPtr<ICMap> map = CMap(vertical);
  ASSERT_TRUE(map);
  EXPECT_EQ(map->CodeToCID(0x0130, 0), 7887u);
  EXPECT_EQ(map->CodeToCID(0x4230, 0), 843u);

  IStreamObject* base = Stream("1 beginbfchar <01> <0041> endbfchar");
  IStreamObject* derived = Stream("1 beginbfchar <02> <0042> endbfchar");
  Use(derived, F()->CreateReference(base));
  ISmartPtr<IUMap> umap = UMap(derived);
  WString text;
  EXPECT_TRUE(umap->CodeToUnicode(0x01, text));
  EXPECT_TRUE(umap->CodeToUnicode(0x02, text));
  EXPECT_EQ(std::u16string(text.begin(), text.end()), u"AB");
}

TEST_F(DocumentMaps, LoopingAndDeepChainsEndWithoutParent) {
  const TQ::Testing::TimeBound start;
  // A uses B, B uses A: B is read without parent.
  IStreamObject* a = Stream("1 begincidchar <01> 1 endcidchar");
  IStreamObject* b = Stream("1 begincidchar <02> 2 endcidchar");
  Use(a, F()->CreateReference(b));
  Use(b, F()->CreateReference(a));
  ISmartPtr<ICMap> loop = CMap(a);
  ASSERT_TRUE(loop);
  EXPECT_EQ(loop->CodeToCID(0x02, 0), 2u);
  EXPECT_EQ(ChainLength(loop.Get()), 1);

  IStreamObject* self = Stream("1 begincidchar <03> 3 endcidchar");
  Use(self, F()->CreateReference(self));
  ISmartPtr<ICMap> selfMap = CMap(self);
  ASSERT_TRUE(selfMap);
  EXPECT_EQ(ChainLength(selfMap.Get()), 0);

  // 10,000 maps each using the next: the chain is cut after 16 parents.
  std::vector<IStreamObject*> chain;
  for (int i = 0; i < 10000; ++i)
    chain.push_back(Stream("1 begincidchar <04> " + std::to_string(i) + " endcidchar"));
  for (int i = 0; i + 1 < 10000; ++i) Use(chain[i], F()->CreateReference(chain[i + 1]));
  ISmartPtr<ICMap> deep = CMap(chain[0]);
  ASSERT_TRUE(deep);
  EXPECT_EQ(ChainLength(deep.Get()), 16);
  EXPECT_EQ(deep->CodeToCID(0x04, 99), 0u);
  EXPECT_TRUE(start.Within(30)) << start.Describe();
}

TEST_F(DocumentMaps, FontCreationThroughTheServiceAnswersWithoutAProgram) {
  // Without a program there is no font to make, and delta data that holds no font is taken as
  // none; neither is an error.
  DeltaFontMerge merge;
  const uint8_t data[4] = {};
  IDOMService& service = m_dom;
  EXPECT_EQ(service.CreateCIDFont(nullptr, true, 0, u"F", true, false, false), nullptr);
  EXPECT_EQ(Testing::ErrorOf(
                [&] { service.CreateStandardFont(u"Helvetica", 0, 400, 0, false, false, false, true); }),
            0);
  EXPECT_EQ(Testing::ErrorOf([&] { service.MergeDeltaFont(data, sizeof data, 0, merge); }), 0);
}

}  // namespace
}  // namespace TQ::PDF
