/*
 * Builds small files in memory or takes stored fixtures, loads them through CFileReader::LoadScene
 * and checks the error code or what the load left behind. Results appear in two places: the
 * reader's own palettes, where a name leads to a decoder chain, and the scene graph's palettes,
 * which hold the finished objects. LoadError serves cases where only the outcome counts, while
 * ChainOf looks inside a reader that must still be alive. An expected error of 0 means that the
 * load has to succeed.
 */
#include "engine/media/u3d/file_reader.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>

#include "engine/foundation/errors.h"
#include "engine/media/u3d/decoders.h"
#include "tests/common/engine_error.h"
#include "tests/media/u3d/u3d_test_files.h"
#include "tests/common/cpu_time.h"

namespace TQ::U3D {
namespace {

using Testing::Block;
using Testing::Bytes;
using Testing::ErrorOf;
using Testing::FixtureBytes;
using Testing::Header;
using Testing::Name;
using Testing::Pad4;
using Testing::StreamOf;
using Testing::U32;

// Stream and reader are new for each call, so no declaration from one case can satisfy a
// continuation in the next.
EngineErrorCode LoadError(const Bytes& bytes) {
  ISmartPtr<CMemoryStream> stream = StreamOf(bytes);
  CFileReader reader;
  return ErrorOf([&] { reader.LoadScene(stream.Get()); });
}

uint32_t TotalEntries(CSceneGraph* scene) {
  uint32_t n = 0;
  for (uint32_t k = 0; k < CSceneGraph::kPaletteCount; ++k) n += scene->GetPalette(k)->GetCount();
  return n;
}

// Searches the reader's palette, not the scene graph's. Null means the name is not registered; a
// chain with empty slots is still returned. The cast is unchecked and relies on these palettes
// holding nothing but decoder chains.
CDecoderChain* ChainOf(CFileReader& reader, uint32_t palette, const char16_t* name) {
  CPalette* p = reader.GetPalette(palette);
  const int32_t index = p->Find(name);
  return index < 0 ? nullptr : static_cast<CDecoderChain*>(p->PeekAt(static_cast<uint32_t>(index)));
}

TEST(U3DFileReader, FileHeaderChecks) {
  struct Case {
    const char* what;
    Bytes file;
    EngineErrorCode error;
  };
  // The data adds up to 4 + 4 + 4 + 8 + 4 + 16 = 40 bytes here and 4 + 4 + 4 + 8 + 4 + 4 = 28
  // below. The second word also differs, 0x8 against 0, and only the longer form is expected to
  // load.
  const Bytes units40 =
      Block(0x00443355, U32(0) + U32(0x8) + U32(0) + Bytes(8, '\0') + U32(106) + Bytes(16, '\0'));
  const Bytes plain28 = Block(0x00443355, U32(0) + U32(0) + U32(0) + Bytes(8, '\0') + U32(106) + U32(0));
  const Case cases[] = {
      {"header only", Header(), 0},
      {"defined units, 40 bytes", units40, 0},
      {"no units, 28 bytes", plain28, ErrorInvalidParam},
      {"not UTF-8", Header(0, 4), ErrorInvalidParam},
      {"short data", Block(0x00443355, Bytes(20, '\0')), ErrorInvalidParam},
      {"another block first", Block(0xFFFFFF21, Name("A") + U32(0)), ErrorInvalidParam},
      {"header cut short", Header().substr(0, 30), ErrorInvalidParam},
      {"empty stream", Bytes(), 0},
      {"trailing zero words", Header() + Bytes(12, '\0'), 0},
      {"a block running past the end", Header() + U32(0xFFFFFF21) + U32(64) + U32(0) + Name("A"),
       ErrorInvalidFormat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ISmartPtr<CMemoryStream> stream = StreamOf(c.file);
    CFileReader reader;
    EXPECT_EQ(ErrorOf([&] { reader.LoadScene(stream.Get()); }), c.error);
    // Even the empty stream must leave a scene graph behind, with no entries in it.
    if (c.error == 0) EXPECT_EQ(TotalEntries(reader.GetSceneGraph()), 0u);
  }
}

TEST(U3DFileReader, BlocksArePaddedAndKeepTheirMetadata) {
  const Bytes first = Block(0xFFFFFF99, "abcde", "xyz");
  // Twelve header bytes, then five data bytes padded to 8 and three metadata bytes padded to 4, so
  // the next block starts at 24.
  ASSERT_EQ(first.size(), 12u + 8 + 4);
  ISmartPtr<CMemoryStream> stream = StreamOf(first + Block(0xFFFFFF98, "q"));
  ISmartPtr<CDataBlock> block = MakeRef<CDataBlock>();
  ASSERT_EQ(block->Read(stream.Get()), 0xFFFFFF99u);
  EXPECT_EQ(stream->GetPosition(), 24u);
  // The size is the declared one, without the three bytes of padding.
  EXPECT_EQ(block->GetData()->GetSize(), 5u);
  char meta[4] = {};
  block->GetMetadata()->Read(meta, 3);
  EXPECT_STREQ(meta, "xyz");
  // Views read through the file and move it, as the reader expects.
  stream->Seek(24, SeekFromStart);
  ISmartPtr<CDataBlock> next = MakeRef<CDataBlock>();
  EXPECT_EQ(next->Read(stream.Get()), 0xFFFFFF98u);
  EXPECT_EQ(next->GetMetadata(), nullptr);
}

TEST(U3DFileReader, ContinuationsFindTheirDeclarations) {
  // All seven counts are zero, so this declares L at chain index 0 without promising any geometry.
  // 0x3F800000 is 1.0 as a float.
  const Bytes lineSet = Name("L") + U32(0) + U32(0) + Bytes(7 * 4, '\0') + Bytes(3 * 4, '\0') +
                        U32(0x3F800000) + U32(0x3F800000) + U32(0x3F800000) + U32(0x3F800000) +
                        U32(0x3F800000) + Bytes(12, '\0');
  struct Case {
    const char* what;
    Bytes blocks;
    EngineErrorCode error;
  };
  // A line set continuation is matched by name and by chain index: L declared at index 0 does not
  // serve a continuation for index 1. Data that ends before a needed field, such as one byte where
  // a name should start, gives ErrorOutOfRange rather than ErrorInvalidFormat.
  const Case cases[] = {
      {"line set continuation never declared", Block(0xFFFFFF3F, Name("L") + U32(0)), ErrorOutOfRange},
      // Nothing decodes meshes; their continuations are passed over.
      {"after a mesh declaration",
       Block(0xFFFFFF31, Name("L") + U32(0)) + Block(0xFFFFFF3B, Name("L") + U32(0)), 0},
      {"after a point set declaration", Block(0xFFFFFF36, Name("P")) + Block(0xFFFFFF3E, Name("P") + U32(0)),
       0},
      {"line set continuation at chain index 1",
       Block(0xFFFFFF37, lineSet) + Block(0xFFFFFF3F, Name("L") + U32(1)), ErrorOutOfRange},
      {"line set continuation at chain index 0",
       Block(0xFFFFFF37, lineSet) + Block(0xFFFFFF3F, Name("L") + U32(0) + U32(0) + U32(0)), 0},
      {"texture continuation never declared", Block(0xFFFFFF5C, Name("T")), ErrorOutOfRange},
      {"a block of no known type without a name", Block(0xFFFFFF77, "\x05"), ErrorOutOfRange},
      {"an empty name", Block(0xFFFFFF21, Name("") + U32(0)), 0},
      {"modifier chain with nothing after its count",
       Block(0xFFFFFF14, Pad4(Name("C") + U32(0) + U32(0)) + U32(0)), 0},
      {"priority update without data", Block(0xFFFFFF15, ""), ErrorOutOfRange},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(LoadError(Header() + c.blocks), c.error);
  }
}

TEST(U3DFileReader, ChainsHoldDeclarationsByIndex) {
  ISmartPtr<CMemoryStream> stream = StreamOf(FixtureBytes("scene"));
  CFileReader reader;
  reader.LoadScene(stream.Get());
  EXPECT_EQ(reader.GetPriority(), 0x10u);
  // Box: the model node at 0, a modifier nothing decodes at 1, the shading modifier (inside a
  // modifier chain) at 2.
  CDecoderChain* box = ChainOf(reader, 0, u"Box");
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(box->GetCount(), 3u);
  EXPECT_NE(box->GetAt(0), nullptr);
  EXPECT_EQ(box->GetAt(1), nullptr);
  auto* shading = dynamic_cast<CShadingModifierDecoder*>(box->GetAt(2));
  ASSERT_NE(shading, nullptr);
  CShadingModifier* modifier = shading->GetModifier();
  EXPECT_EQ(modifier->GetAttributes(), 1u);
  ASSERT_EQ(modifier->GetShaderListCount(), 2u);
  ASSERT_EQ(modifier->GetShaderList(0)->GetCount(), 2u);
  EXPECT_EQ(WString(modifier->GetShaderList(0)->GetName(1)), u"Matte");
  EXPECT_EQ(modifier->GetShaderList(1)->GetCount(), 0u);
  // Each list is asked for the first index past its end: there are two lists, and two names in
  // list 0.
  EXPECT_EQ(ErrorOf([&] { modifier->GetShaderList(2); }), ErrorOutOfRange);
  EXPECT_EQ(ErrorOf([&] { modifier->GetShaderList(0)->GetName(2); }), ErrorOutOfRange);
  // Matte was never declared: a placeholder shader stands in.
  CPalette* shaders = reader.GetSceneGraph()->GetPalette(PaletteShaders);
  // FindObject has to return an object, so a name registered by itself would not satisfy this.
  EXPECT_NE(FindObject(shaders, u"Matte"), nullptr);
  // The mesh declaration registered its name with an empty slot.
  CDecoderChain* mesh = ChainOf(reader, 1, u"BoxMesh");
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->GetCount(), 1u);
  EXPECT_EQ(mesh->GetAt(0), nullptr);
}

TEST(U3DFileReader, ASecondShadingModifierFillsAnEarlierSlotOfTheSameChain) {
  const Bytes modifier = U32(0) + U32(0);  // attributes, no shader lists
  // Index 2 comes first and stretches the chain to three slots, with 0 and 1 empty. The second
  // block then fills slot 0 in place: the count stays 3 and slot 1 stays null.
  ISmartPtr<CMemoryStream> stream = StreamOf(Header() + Block(0xFFFFFF45, Name("M") + U32(2) + modifier) +
                                             Block(0xFFFFFF45, Name("M") + U32(0) + modifier));
  CFileReader reader;
  reader.LoadScene(stream.Get());
  CDecoderChain* chain = ChainOf(reader, 0, u"M");
  ASSERT_EQ(chain->GetCount(), 3u);
  EXPECT_NE(chain->GetAt(0), nullptr);
  EXPECT_EQ(chain->GetAt(1), nullptr);
  EXPECT_NE(chain->GetAt(2), nullptr);
}

TEST(U3DFileReader, HostileFilesFailCleanlyAndQuickly) {
  struct Case {
    const char* file;
    EngineErrorCode error;
  };
  const Case cases[] = {
      {"hostile_sizes", ErrorInvalidFormat},
      {"hostile_chain_index", ErrorInvalidFormat},
      {"hostile_chain_index_large", ErrorInvalidFormat},
      {"hostile_nested_chains", ErrorInvalidFormat},
      {"hostile_counts", ErrorInvalidFormat},
      {"hostile_parent_count", ErrorInvalidFormat},
      {"hostile_shader_lists", ErrorInvalidFormat},
      {"hostile_cycle", ErrorInvalidFormat},
      {"hostile_self_parent", ErrorInvalidFormat},
      {"hostile_line_at_zero", ErrorInvalidFormat},
      {"hostile_continuation_undeclared", ErrorOutOfRange},
      // Lines coded at a fraction of a bit each build more than their 6 KB of data accounts for.
      {"hostile_coded_lines", ErrorInvalidFormat},
      // Not damage, only long: linking costs what the shorter walk costs.
      {"hostile_chain_forward", 0},
      {"hostile_chain_backward", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Bytes bytes = FixtureBytes(c.file);
    // An empty stream loads without error, so the two cases that expect 0 would pass on an empty
    // fixture and prove nothing.
    ASSERT_FALSE(bytes.empty());
    // The clock starts after the fixture is read. It covers the load and, because LoadError owns
    // the reader, its destruction too.
    const TQ::Testing::TimeBound start;
    EXPECT_EQ(LoadError(bytes), c.error);
    EXPECT_TRUE(start.Within(2)) << start.Describe();
  }
  // ru_maxrss is the highest resident size the process has reached, in kilobytes on Linux, so the
  // limit is 256 MB and includes tests that ran earlier in the same process.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  EXPECT_LT(usage.ru_maxrss, 256 * 1024);
}

}  // namespace
}  // namespace TQ::U3D
