// Store names as the operator sees them: a password is never printed, however the address is
// written and whatever libpq echoes of it; an address that can never work is refused at start
// with the name shown without its password; messages are one line.
#include <gmock/gmock.h>

#include "RecordTesting.h"
#include "records/PostgresAddress.h"
#include "records/StoreName.h"

namespace halyard::records {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kSecret = "S3cr3t";

TEST(StoreName, ShowsTheNameWithEachSecretHidden) {
  const struct {
    const char* name;
    const char* shown;
  } cases[] = {
      {"records.db", "records.db"},
      {"postgresql://postgres@127.0.0.1:5432/line", "postgresql://postgres@127.0.0.1:5432/line"},
      {"postgresql://postgres:S3cr3t@127.0.0.1:5432/line",
       "postgresql://postgres:***@127.0.0.1:5432/line"},
      {"postgres://u:S3cr3t%zzPw@h/x", "postgres://u:***@h/x"},
      // "@", "/" and "?" in a password that was not percent-encoded: hidden all the same.
      {"postgresql://u:S3c@r/3?t@h/x", "postgresql://u:***@h/x"},
      {"postgresql://u@h/x?password=S3cr3t&sslmode=require",
       "postgresql://u@h/x?password=***&sslmode=require"},
      {"postgresql://u@h/x?sslmode=require&PASS%77ORD=S3cr3t",
       "postgresql://u@h/x?sslmode=require&PASS%77ORD=***"},
      {"postgresql://u:S3cr3t@h/x?password=S3cr3t", "postgresql://u:***@h/x?password=***"},
      {"postgresql://h:5432/x", "postgresql://h:5432/x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StoreName(c.name).Shown(), c.shown) << c.name;
  }
}

// What libpq says of a name, scrubbed: the secret, the name and any quoted piece of a secret go;
// the rest of the message stays for the operator to read.
TEST(StoreName, ScrubsWhatALibraryEchoesOfTheName) {
  const struct {
    const char* name;
    const char* message;
    const char* scrubbed;
  } cases[] = {
      {"postgresql://postgres:S3cr3t%zzPw@127.0.0.1:1/x",
       "invalid percent-encoded token: \"S3cr3t%zzPw\"\n",
       "invalid percent-encoded token: \"***\""},
      {"postgresql://postgres:S3cr3tPw@[::1",
       "end of string reached when looking for matching \"]\" in IPv6 host address in URI: "
       "\"postgresql://postgres:S3cr3tPw@[::1\"",
       "end of string reached when looking for matching \"]\" in IPv6 host address in URI: "
       "\"postgresql://postgres:***@[::1\""},
      // libpq takes "u:S3/cr" apart at the "/": the port it complains of is a piece of the
      // password.
      {"postgresql://u:S3/cr@h/x", "invalid integer value \"S3\" for connection option \"port\"",
       "invalid integer value \"***\" for connection option \"port\""},
      {"postgresql://u:S3cr3t@h/x",
       "connection to server at \"h\" (10.0.0.1), port 5432 failed:\tFATAL:  password "
       "authentication failed for user \"u\"\n",
       "connection to server at \"h\" (10.0.0.1), port 5432 failed: FATAL: password "
       "authentication failed for user \"u\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StoreName(c.name).Scrub(c.message), c.scrubbed) << c.name;
  }
  StoreName name("postgresql://u@h/x");
  name.AddSecret("fromAFile");
  EXPECT_EQ(name.Scrub("said fromAFile and \"fromA\""), "said *** and \"***\"");
}

TEST(StoreName, OneLineMakesEachRunOfBlanksAndControlsOneBlank) {
  EXPECT_EQ(OneLine("  a\tb\r\n\n c \x1b d  "), "a b c d");
  EXPECT_EQ(OneLine(""), "");
}

// Each refused with a line that names the store without its password and says why; none of
// them ever prints the password.
TEST(PostgresAddress, AnAddressThatCanNeverWorkIsRefusedWithoutItsPassword) {
  const struct {
    const char* name;
    const char* said;  // null: accepted
  } cases[] = {
      {"postgresql://postgres:S3cr3t@127.0.0.1:25432/x", nullptr},
      {"postgresql://postgres:S3cr3t@127.0.0.1/x?sslmode=verify-full&connect_timeout=0", nullptr},
      {"postgresql://u@h1:5432,h2:5433/x?target_session_attrs=read-write", nullptr},
      {"postgresql://postgres:S3cr3t%zzPw@127.0.0.1:25432/x", "invalid percent-encoded token"},
      {"postgresql://postgres:S3cr3tPw@[::1", "IPv6 host address"},
      {"postgresql://postgres:S3cr3tPw@[::1]x:25432/x", "unexpected character"},
      {"postgresql://postgres:S3cr3t@127.0.0.1:notaport/x", "\"notaport\" is not a number"},
      {"postgresql://postgres:S3cr3t@127.0.0.1:99999/x", "\"99999\" is not a number"},
      {"postgresql://postgres:S3cr3t@127.0.0.1:0/x", "\"0\" is not a number"},
      {"postgresql://u:S3/cr3t@h/x", "the port \"***\""},
      {"postgresql://postgres:S3cr3t@127.0.0.1/x?sslmode=bogus", "sslmode \"bogus\""},
      {"postgresql://postgres@127.0.0.1/x?password=S3cr3t&gssencmode=x", "gssencmode \"x\""},
      {"postgresql://postgres:S3cr3t@127.0.0.1/x?bogus=1", "invalid URI query parameter"},
      {"postgresql://postgres:S3cr3t@127.0.0.1/x?connect_timeout=5s", "connect_timeout \"5s\""},
      {"postgresql://u@h1,h2/x?port=1,2,3", "3 ports for 2 hosts"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    const bool accepted = CheckPostgresAddress(StoreName(c.name), error);
    EXPECT_EQ(accepted, c.said == nullptr) << error;
    if (c.said == nullptr) continue;
    EXPECT_THAT(error, HasSubstr(c.said));
    EXPECT_THAT(error, HasSubstr("record store postgres"));
    EXPECT_THAT(error, Not(HasSubstr(kSecret)));
    EXPECT_EQ(error, OneLine(error));
  }
}

TEST(PostgresAddress, TheStationsBoundsAreDefaultsButUtf8AndABoundedConnectAreNot) {
  // The value each keyword ends with, the later one winning as in libpq.
  const auto settle = [](const std::string& address) {
    const ConnectionParameters parameters(address, "pw", PostgresLimits{});
    std::map<std::string, std::string> values;
    for (size_t i = 0; parameters.Keywords()[i] != nullptr; ++i)
      values[parameters.Keywords()[i]] = parameters.Values()[i];
    return values;
  };
  auto plain = settle("postgresql://u@h/x");
  EXPECT_EQ(plain["connect_timeout"], "5");
  EXPECT_EQ(plain["tcp_user_timeout"], "10000");
  EXPECT_EQ(plain["keepalives"], "1");
  EXPECT_EQ(plain["password"], "pw");
  EXPECT_EQ(plain["client_encoding"], "UTF8");
  // The address's own connect_timeout stays unless it means "for ever".
  const ConnectionParameters own("postgresql://u@h/x?connect_timeout=20", "", {});
  std::vector<std::string> order;
  for (size_t i = 0; own.Keywords()[i] != nullptr; ++i)
    order.push_back(own.Keywords()[i]);
  // The address (dbname) comes after the defaults: libpq lets it override them.
  EXPECT_LT(std::find(order.begin(), order.end(), "connect_timeout") - order.begin(),
            std::find(order.begin(), order.end(), "dbname") - order.begin());
  EXPECT_EQ(std::count(order.begin(), order.end(), "connect_timeout"), 1);
  for (const char* forever : {"0", "-1"}) {
    const ConnectionParameters bounded(std::string("postgresql://u@h/x?connect_timeout=") + forever,
                                       "", {});
    std::string last;
    for (size_t i = 0; bounded.Keywords()[i] != nullptr; ++i) {
      if (std::string(bounded.Keywords()[i]) == "connect_timeout") last = bounded.Values()[i];
    }
    EXPECT_EQ(last, "5") << forever;
  }
}

TEST(PasswordFile, GivesItsFirstLineOnlyFromAFileOthersCannotRead) {
  testing::Scratch scratch;
  const auto file = [&](const std::string& name, const std::string& text, mode_t mode) {
    const std::filesystem::path path = scratch / name;
    std::ofstream(path) << text;
    ::chmod(path.c_str(), mode);
    return path;
  };
  const struct {
    std::filesystem::path path;
    const char* password;  // null: refused
    const char* said;
  } cases[] = {
      {file("ok", "S3cr3t\nsecond line\n", 0600), "S3cr3t", ""},
      {file("group", "S3cr3t", 0640), "S3cr3t", ""},
      {file("crlf", "S3cr3t\r\n", 0600), "S3cr3t", ""},
      {file("world", "S3cr3t\n", 0644), nullptr, "can be read by anyone"},
      {file("empty", "\nS3cr3t\n", 0600), nullptr, "holds no password"},
      {scratch / "absent", nullptr, "cannot open"},
      {scratch.path(), nullptr, "a folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string());
    std::string password;
    std::string error;
    EXPECT_EQ(ReadPasswordFile(c.path, password, error), c.password != nullptr) << error;
    if (c.password != nullptr) {
      EXPECT_EQ(password, c.password);
      continue;
    }
    EXPECT_THAT(error, HasSubstr(c.said));
    EXPECT_THAT(error, Not(HasSubstr(kSecret)));
  }
}

}  // namespace
}  // namespace halyard::records
