// The host's password options: passwords are taken from the arguments and leave no copy there.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "samples/security_options.h"

namespace TQ {
namespace Sample {
namespace {

// The test builds a writable argument array, lets TakePasswordOption remove the open password,
// hands the remaining options to ParseSecurityOption, and uses Wiped to check that each password
// array is zero over its whole size, terminator included.
bool Wiped(const char* argument, size_t size) {
  return std::all_of(argument, argument + size, [](char c) { return c == 0; });
}

TEST(HostOptions, PasswordArgumentsAreWipedOnceTaken) {
  char program[] = "orvane", command[] = "save", in[] = "in.pdf", out[] = "out.pdf";
  char openOption[] = "--password", open[] = "secret-open";
  char encryptOption[] = "--encrypt", method[] = "aes-256";
  char userOption[] = "--user-password", user[] = "secret-user";
  char ownerOption[] = "--owner-password", owner[] = "secret-owner";
  char* argv[] = {program,       command, in,         out,  openOption,  open,
                  encryptOption, method,  userOption, user, ownerOption, owner};
  int argc = 12;
  ASSERT_TRUE(TakePasswordOption(argc, argv));
  // The option and its value both leave the array: 12 - 2 = 10.
  EXPECT_EQ(argc, 10);
  SecurityChoice choice;
  // Entries 0 to 3 are the program, command and two paths, so options begin at 4.
  for (int i = 4; i < argc; ++i) ASSERT_TRUE(ParseSecurityOption(argc, argv, i, choice)) << argv[i];
  EXPECT_TRUE(IsCompleteChoice(choice));
  EXPECT_TRUE(choice.userPassword == u"secret-user");
  EXPECT_TRUE(choice.ownerPassword == u"secret-owner");
  EXPECT_TRUE(Wiped(open, sizeof open));
  EXPECT_TRUE(Wiped(user, sizeof user));
  EXPECT_TRUE(Wiped(owner, sizeof owner));
  // The method name is no password and must stay readable.
  EXPECT_EQ(std::strcmp(method, "aes-256"), 0);
}

}  // namespace
}  // namespace Sample
}  // namespace TQ
