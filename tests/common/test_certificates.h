#pragma once
// Certificates for tests, made with the openssl command line in a temporary folder: a CA, the
// certificates it issues and self-signed ones, as PEM files with their keys and as DER bytes.

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"

namespace TQ::Testing {

class CTestCertificates {
 public:
  CTestCertificates() : m_folder("tq-certs") {}

  bool Ok() const { return m_folder.Ok() && m_ok; }
  std::string Pem(const std::string& name) const { return m_folder.File(name + ".pem"); }
  std::string Key(const std::string& name) const { return m_folder.File(name + ".key"); }
  std::string Folder() const { return m_folder.Path(); }

  // A self-signed CA certificate (subject given in the "/CN=..." form, "\/" for a slash).
  void MakeCa(const std::string& name, const std::string& subject, int days = 30) {
    Run({"openssl",
         "req",
         "-x509",
         "-newkey",
         "ec",
         "-pkeyopt",
         "ec_paramgen_curve:prime256v1",
         "-nodes",
         "-keyout",
         Key(name),
         "-out",
         Pem(name),
         "-utf8",
         "-subj",
         subject,
         "-days",
         std::to_string(days),
         "-addext",
         "basicConstraints=critical,CA:TRUE",
         "-addext",
         "keyUsage=critical,keyCertSign,cRLSign"});
  }

  // A certificate issued by `issuer`; a negative `days` makes it expired. `extensions` are
  // extension lines of the openssl configuration syntax ("subjectAltName=IP:127.0.0.1").
  void MakeIssued(const std::string& name, const std::string& subject, const std::string& issuer,
                  int days = 30, const std::string& extensions = "") {
    const std::string csr = m_folder.File(name + ".csr");
    Run({"openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
         Key(name), "-out", csr, "-utf8", "-subj", subject});
    std::vector<std::string> args = {"openssl", "x509",      "-req",    "-in",       csr,
                                     "-CA",     Pem(issuer), "-CAkey",  Key(issuer), "-set_serial",
                                     Serial(),  "-out",      Pem(name), "-days",     std::to_string(days)};
    if (!extensions.empty())
      args.insert(args.end(), {"-extfile", m_folder.Write(name + ".ext", extensions + "\n")});
    Run(args);
  }

  // Writes a file into the folder and returns its path.
  std::string Write(const std::string& name, const std::string& bytes) const {
    return m_folder.Write(name, bytes);
  }

  // The DER bytes of a PEM certificate of the folder.
  std::string Der(const std::string& name) {
    const std::string der = m_folder.File(name + ".der");
    Run({"openssl", "x509", "-in", Pem(name), "-outform", "DER", "-out", der});
    std::ifstream in(der, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  void Run(const std::vector<std::string>& args) {
    const ProgramResult result = RunProgram(args);
    if (result.status != 0) m_ok = false;
  }
  std::string Serial() { return std::to_string(++m_serial); }

  CTempFolder m_folder;
  bool m_ok = true;
  int m_serial = 1000;
};

}  // namespace TQ::Testing
