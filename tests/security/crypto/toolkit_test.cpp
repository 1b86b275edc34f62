// Pieces of the toolkit on their own: ASN.1 times with their zones, and ESS identifiers that name
// their own hash algorithm.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine/foundation/hashing/crypto_library.h"
#include "engine/security/crypto/pkcs7_toolkit.h"
#include "engine/security/crypto/timestamps.h"
#include "engine/security/crypto/x509_toolkit.h"
#include "tests/security/crypto/pki_support.h"

namespace TQ {
namespace {

using namespace Testing;
using namespace Encoders;

TEST(Toolkit, AsnTimesAreReadAsUtcWithTheirZones) {
  struct Case {
    int type;
    const char* text;
    const char* utc;  // empty: no date
  };
  const Case cases[] = {
      {V_ASN1_UTCTIME, "491231235959Z", "2049-12-31 23:59:59"},
      {V_ASN1_UTCTIME, "500101000000Z", "1950-01-01 00:00:00"},
      {V_ASN1_GENERALIZEDTIME, "20510101120000Z", "2051-01-01 12:00:00"},
      {V_ASN1_UTCTIME, "240101120000-0500", "2024-01-01 17:00:00"},
      {V_ASN1_GENERALIZEDTIME, "20240101120000+0130", "2024-01-01 10:30:00"},
      {V_ASN1_GENERALIZEDTIME, "20241301120000Z", ""},
      {V_ASN1_UTCTIME, "garbage", ""},
  };
  const Platform::CryptoApi& ssl = CryptoLibrary();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASN1_STRING* time = ssl.ASN1_STRING_type_new(c.type);
    ASSERT_EQ(ssl.ASN1_STRING_set(time, c.text, -1), 1);
    DateRecord date{};
    const bool read = AsnTimeToDate(time, date);
    ssl.ASN1_STRING_free(time);
    ASSERT_EQ(read, *c.utc != 0);
    if (!read) continue;
    char text[32];
    snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", date.year, date.month, date.day, date.hour,
             date.minute, date.second);
    EXPECT_STREQ(text, c.utc);
  }
  // Seconds since 1970 of UTC dates, both ways.
  EXPECT_EQ(DateToTime(MakeDate(1970, 1, 1, 0, 0, 0)), 0);
  EXPECT_EQ(DateToTime(MakeDate(2038, 1, 19, 3, 14, 8)), int64_t(1) << 31);
  const DateRecord back = TimeToDate(int64_t(4102444799));
  EXPECT_EQ(DateToTime(back), int64_t(4102444799));
  EXPECT_EQ(back.year, 2099);
}

// A copy of a time-stamp authority's configuration with a serial file of the test's own. Replying
// through the shared configuration rewrites its serial file, which the loopback servers of tests
// running at the same time copy when they start.
std::string PrivateTsaConfig(const CTempFolder& folder, const std::string& config) {
  std::istringstream in(ReadBytes(Pki(config)));
  std::string out, line;
  while (std::getline(in, line)) {
    const size_t eq = line.find('=');
    std::string key = eq == std::string::npos ? std::string() : line.substr(0, eq);
    key.erase(0, key.find_first_not_of(" \t"));
    key.erase(key.find_last_not_of(" \t") + 1);
    if (key == "serial") {
      std::string shared = line.substr(eq + 1);
      shared.erase(0, shared.find_first_not_of(" \t"));
      shared.erase(shared.find_last_not_of(" \t\r") + 1);
      line = "serial = " + folder.Write(config + ".serial", ReadBytes(shared));
    }
    out += line + "\n";
  }
  return folder.Write("private_" + config, out);
}

TEST(Toolkit, EssIdentifiersAreCheckedWithTheirOwnHash) {
  CTempFolder folder("tq-ess");
  ASSERT_EQ(RunProgram({"openssl", "ts", "-query", "-data", Pki("data.bin"), "-sha256", "-cert", "-out",
                        folder.File("q.tsq")})
                .status,
            0);
  for (const char* config : {"tsa.cnf", "tsa512.cnf"}) {
    SCOPED_TRACE(config);
    const ProgramResult made =
        RunProgram({"openssl", "ts", "-reply", "-config", PrivateTsaConfig(folder, config), "-queryfile",
                    folder.File("q.tsq"), "-token_out", "-out", folder.File("token.der")});
    ASSERT_EQ(made.status, 0) << made.output;
    const std::string token = ReadBytes(folder.File("token.der"));
    // The SHA-512 identifier names its algorithm: the hash is 64 bytes of the certificate's SHA-512.
    const ByteBuffer sha512 = OpensslDigest("sha512", Pki("tsa.der"));
    EXPECT_EQ(token.find(Text(sha512)) != std::string::npos, std::string(config) == "tsa512.cnf");
    CPkcs7 p7;
    p7.LoadDer(Buffer(token));
    EXPECT_TRUE(HasSigningCertificate(p7));
    EXPECT_TRUE(CheckSigningCertificate(p7));
  }
}

}  // namespace
}  // namespace TQ
