#pragma once
// Content held as objects: one operator object per content-stream operator, its operands in
// typed fields. Operators are carved from their content stream's arena and never freed one by
// one (no destructor is ever called). Name, string and buffer fields hold their bytes in the
// same arena; a field whose bytes pointer is null is absent.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/pdf/objects/model/operand_value.h"

namespace TQ {
class IStream;
namespace PDF {

class IStreamWriter;
struct InlineImageInfo;

namespace Content {

enum OperatorId : int32_t {
  OpId_b = 1,
  OpId_B = 2,
  OpId_b_a = 3,
  OpId_B_a = 4,
  OpId_BDC = 5,
  OpId_BMC = 6,
  OpId_BT = 7,
  OpId_BX = 8,
  OpId_BI = 9,
  OpId_c = 10,
  OpId_cm = 11,
  OpId_CS = 12,
  OpId_cs = 13,
  OpId_d = 14,
  OpId_d0 = 15,
  OpId_d1 = 16,
  OpId_Do = 17,
  OpId_DP = 18,
  OpId_EMC = 19,
  OpId_ET = 20,
  OpId_EX = 21,
  OpId_f = 22,
  OpId_F = 23,
  OpId_f_a = 24,
  OpId_G = 25,
  OpId_g = 26,
  OpId_gs = 27,
  OpId_h = 28,
  OpId_i = 29,
  OpId_j = 30,
  OpId_J = 31,
  OpId_K = 32,
  OpId_k = 33,
  OpId_l = 34,
  OpId_m = 35,
  OpId_M = 36,
  OpId_MP = 37,
  OpId_n = 38,
  OpId_q = 39,
  OpId_Q = 40,
  OpId_re = 41,
  OpId_RG = 42,
  OpId_rg = 43,
  OpId_ri = 44,
  OpId_s = 45,
  OpId_S = 46,
  OpId_SC = 47,
  // 48 is never used: the keyword sc is read as scn.
  OpId_SCN = 49,
  OpId_scn = 50,
  OpId_sh = 51,
  OpId_T_a = 52,
  OpId_Tc = 53,
  OpId_Td = 54,
  OpId_TD = 55,
  OpId_Tf = 56,
  OpId_Tj = 57,
  OpId_TJ = 58,
  OpId_TL = 59,
  OpId_Tm = 60,
  OpId_Tr = 61,
  OpId_Ts = 62,
  OpId_Tw = 63,
  OpId_Tz = 64,
  OpId_v = 65,
  OpId_w = 66,
  OpId_W = 67,
  OpId_W_a = 68,
  OpId_y = 69,
  OpId_q_1 = 70,  // '
  OpId_q_2 = 71,  // "
};

class IOperator {
 public:
  virtual int32_t GetType() const = 0;
  // The operator with its operands in content syntax, one line.
  virtual void Write(IStreamWriter* writer) const = 0;

 protected:
  ~IOperator() = default;
};

// The keyword of an operator id ("sc" is never given: 48 has none); null for an unknown id.
const char* OperatorKeyword(int32_t id);

namespace Detail {
// Logs and raises ErrorNotImplemented for an operator class without a writer of its own.
[[noreturn]] void WriteNotImplemented(const char* className);
}  // namespace Detail

template <int32_t Id>
class Operator : public IOperator, public CBaseHeapObject {
 public:
  static constexpr int32_t kId = Id;
  int32_t GetType() const override { return Id; }
  void Write(IStreamWriter*) const override { Detail::WriteNotImplemented(OperatorKeyword(Id)); }
};

// Operators without operands.
template <int32_t Id>
class OperatorNoOperands : public Operator<Id> {
 public:
  void Write(IStreamWriter* writer) const override;
};

template <int32_t Id>
class Operator_g_base : public Operator<Id> {
 public:
  void Write(IStreamWriter* writer) const override;
  float gray = 0;
};

template <int32_t Id>
class Operator_rgb_base : public Operator<Id> {
 public:
  void Write(IStreamWriter* writer) const override;
  float r = 0, g = 0, b = 0;
};

template <int32_t Id>
class Operator_cmyk_base : public Operator<Id> {
 public:
  void Write(IStreamWriter* writer) const override;
  float c = 0, m = 0, y = 0, k = 0;
};

// Colour components: the first six inline, which is what colour users read; any further ones
// (DeviceN with many colourants) in an arena array, so that a rewrite keeps them all.
template <int32_t Id>
class Operator_sc_base : public Operator<Id> {
 public:
  static constexpr int32_t kInline = 6;
  void Write(IStreamWriter* writer) const override;
  // Component i (0 .. count - 1).
  float GetComponent(int32_t i) const { return i < kInline ? components[i] : more[i - kInline]; }

  float components[kInline] = {};
  int32_t count = 0;
  COperandText pattern{0, nullptr};
  // Components 6 .. count - 1, or null when count is at most 6.
  const float* more = nullptr;
};

// Marked content: a tag and either a property-list name or an inline dictionary (or neither).
template <int32_t Id>
class Operator_mark_base : public Operator<Id> {
 public:
  void Write(IStreamWriter* writer) const override;
  COperandText tag{0, nullptr};
  COperandText propertyName{0, nullptr};
  COperandDict* properties = nullptr;
};

using Operator_b = OperatorNoOperands<OpId_b>;
using Operator_B = OperatorNoOperands<OpId_B>;
using Operator_b_a = OperatorNoOperands<OpId_b_a>;
using Operator_B_a = OperatorNoOperands<OpId_B_a>;
using Operator_BDC = Operator_mark_base<OpId_BDC>;
using Operator_BT = OperatorNoOperands<OpId_BT>;
using Operator_BX = OperatorNoOperands<OpId_BX>;
using Operator_DP = Operator_mark_base<OpId_DP>;
using Operator_EMC = OperatorNoOperands<OpId_EMC>;
using Operator_ET = OperatorNoOperands<OpId_ET>;
using Operator_EX = OperatorNoOperands<OpId_EX>;
using Operator_f = OperatorNoOperands<OpId_f>;
using Operator_F = OperatorNoOperands<OpId_F>;
using Operator_f_a = OperatorNoOperands<OpId_f_a>;
using Operator_G = Operator_g_base<OpId_G>;
using Operator_g = Operator_g_base<OpId_g>;
using Operator_h = OperatorNoOperands<OpId_h>;
using Operator_K = Operator_cmyk_base<OpId_K>;
using Operator_k = Operator_cmyk_base<OpId_k>;
using Operator_n = OperatorNoOperands<OpId_n>;
using Operator_q = OperatorNoOperands<OpId_q>;
using Operator_Q = OperatorNoOperands<OpId_Q>;
using Operator_RG = Operator_rgb_base<OpId_RG>;
using Operator_rg = Operator_rgb_base<OpId_rg>;
using Operator_s = OperatorNoOperands<OpId_s>;
using Operator_S = OperatorNoOperands<OpId_S>;
using Operator_SC = Operator_sc_base<OpId_SC>;
using Operator_SCN = Operator_sc_base<OpId_SCN>;
using Operator_scn = Operator_sc_base<OpId_scn>;
using Operator_T_a = OperatorNoOperands<OpId_T_a>;
using Operator_W = OperatorNoOperands<OpId_W>;
using Operator_W_a = OperatorNoOperands<OpId_W_a>;

class Operator_BMC final : public Operator<OpId_BMC> {
 public:
  void Write(IStreamWriter* writer) const override;
  COperandText tag{0, nullptr};
};

class Operator_MP final : public Operator<OpId_MP> {
 public:
  void Write(IStreamWriter* writer) const override;
  COperandText tag{0, nullptr};
};

class Operator_CS final : public Operator<OpId_CS> {
 public:
  void Write(IStreamWriter* writer) const override;
  COperandText name{0, nullptr};
};

class Operator_cs final : public Operator<OpId_cs> {
 public:
  void Write(IStreamWriter* writer) const override;
  COperandText name{0, nullptr};
};

class Operator_Do final : public Operator<OpId_Do> {
 public:
  void Write(IStreamWriter* writer) const override;
  COperandText name{0, nullptr};
};

class Operator_gs final : public Operator<OpId_gs> {
 public:
  void Write(IStreamWriter* writer) const override;
  COperandText name{0, nullptr};
};

class Operator_sh final : public Operator<OpId_sh> {
 public:
  void Write(IStreamWriter* writer) const override;
  COperandText name{0, nullptr};
};

class Operator_ri final : public Operator<OpId_ri> {
 public:
  void Write(IStreamWriter* writer) const override;
  // The rendering intent.
  COperandText name{0, nullptr};
};

class Operator_c final : public Operator<OpId_c> {
 public:
  void Write(IStreamWriter* writer) const override;
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0, x3 = 0, y3 = 0;
};

class Operator_cm final : public Operator<OpId_cm> {
 public:
  void Write(IStreamWriter* writer) const override;
  float a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
};

class Operator_Tm final : public Operator<OpId_Tm> {
 public:
  void Write(IStreamWriter* writer) const override;
  float a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
};

class Operator_d1 final : public Operator<OpId_d1> {
 public:
  void Write(IStreamWriter* writer) const override;
  float wx = 0, wy = 0, llx = 0, lly = 0, urx = 0, ury = 0;
};

class Operator_d0 final : public Operator<OpId_d0> {
 public:
  void Write(IStreamWriter* writer) const override;
  float wx = 0, wy = 0;
};

class Operator_re final : public Operator<OpId_re> {
 public:
  void Write(IStreamWriter* writer) const override;
  float x = 0, y = 0, width = 0, height = 0;
};

class Operator_v final : public Operator<OpId_v> {
 public:
  void Write(IStreamWriter* writer) const override;
  float x2 = 0, y2 = 0, x3 = 0, y3 = 0;
};

class Operator_y final : public Operator<OpId_y> {
 public:
  void Write(IStreamWriter* writer) const override;
  float x1 = 0, y1 = 0, x3 = 0, y3 = 0;
};

class Operator_l final : public Operator<OpId_l> {
 public:
  void Write(IStreamWriter* writer) const override;
  float x = 0, y = 0;
};

class Operator_m final : public Operator<OpId_m> {
 public:
  void Write(IStreamWriter* writer) const override;
  float x = 0, y = 0;
};

class Operator_Td final : public Operator<OpId_Td> {
 public:
  void Write(IStreamWriter* writer) const override;
  float tx = 0, ty = 0;
};

class Operator_TD final : public Operator<OpId_TD> {
 public:
  void Write(IStreamWriter* writer) const override;
  float tx = 0, ty = 0;
};

class Operator_i final : public Operator<OpId_i> {
 public:
  void Write(IStreamWriter* writer) const override;
  float flatness = 0;
};

class Operator_M final : public Operator<OpId_M> {
 public:
  void Write(IStreamWriter* writer) const override;
  float miterLimit = 0;
};

class Operator_TL final : public Operator<OpId_TL> {
 public:
  void Write(IStreamWriter* writer) const override;
  float leading = 0;
};

class Operator_Tc final : public Operator<OpId_Tc> {
 public:
  void Write(IStreamWriter* writer) const override;
  float charSpacing = 0;
};

class Operator_Tw final : public Operator<OpId_Tw> {
 public:
  void Write(IStreamWriter* writer) const override;
  float wordSpacing = 0;
};

class Operator_Tz final : public Operator<OpId_Tz> {
 public:
  void Write(IStreamWriter* writer) const override;
  float horizontalScale = 0;
};

class Operator_Ts final : public Operator<OpId_Ts> {
 public:
  void Write(IStreamWriter* writer) const override;
  float rise = 0;
};

class Operator_w final : public Operator<OpId_w> {
 public:
  void Write(IStreamWriter* writer) const override;
  float lineWidth = 0;
};

class Operator_j final : public Operator<OpId_j> {
 public:
  void Write(IStreamWriter* writer) const override;
  int32_t lineJoin = 0;
};

class Operator_J final : public Operator<OpId_J> {
 public:
  void Write(IStreamWriter* writer) const override;
  int32_t lineCap = 0;
};

class Operator_Tr final : public Operator<OpId_Tr> {
 public:
  void Write(IStreamWriter* writer) const override;
  int32_t renderMode = 0;
};

class Operator_BI final : public Operator<OpId_BI> {
 public:
  void Write(IStreamWriter* writer) const override;
  // Fills `info` (which starts empty) from the parameters and the data: size, bits, colour
  // space, intent, Decode, pixel format and the samples after the filters; an indexed space
  // with a palette array gives its base colours as 8-bit samples.
  void DecodeImage(InlineImageInfo& info) const;
  // The image data after its filters, in a new stream.
  void DecodeData(ISmartPtr<IStream>& out) const;
  // The image parameters as written (abbreviated keys stay abbreviated).
  COperandDict* dictionary = nullptr;
  // The image bytes as stored in the content.
  COperandText data{0, nullptr};
};

class Operator_d final : public Operator<OpId_d> {
 public:
  void Write(IStreamWriter* writer) const override;
  COperandArray* array = nullptr;
  float phase = 0;
};

class Operator_Tf final : public Operator<OpId_Tf> {
 public:
  void Write(IStreamWriter* writer) const override;
  COperandText font{0, nullptr};
  float size = 0;
};

class Operator_Tj final : public Operator<OpId_Tj> {
 public:
  void Write(IStreamWriter* writer) const override;
  COperandText text{0, nullptr};
};

class Operator_q_1 final : public Operator<OpId_q_1> {
 public:
  void Write(IStreamWriter* writer) const override;
  COperandText text{0, nullptr};
};

class Operator_q_2 final : public Operator<OpId_q_2> {
 public:
  void Write(IStreamWriter* writer) const override;
  float aw = 0, ac = 0;
  COperandText text{0, nullptr};
};

class Operator_TJ final : public Operator<OpId_TJ> {
 public:
  void Write(IStreamWriter* writer) const override;
  COperandArray* array = nullptr;
};

}  // namespace Content
}  // namespace PDF
}  // namespace TQ
