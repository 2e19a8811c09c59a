#include "conninfo-mask.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct MaskCase {
  const char* text;
  const char* masked;
};

const MaskCase kCases[] = {
    // Nothing secret: copied unchanged.
    {"", ""},
    {"host=h dbname=d", "host=h dbname=d"},
    {"sqlite:data.db", "sqlite:data.db"},
    {"passfile=/home/u/.pgpass", "passfile=/home/u/.pgpass"},
    {"user=password dbname=passwords", "user=password dbname=passwords"},
    {"password=", "password="},
    // Keyword/value strings.
    {"password=secret", "password=********"},
    {"host=h password=secret dbname=d", "host=h password=******** dbname=d"},
    {"host=h password = secret dbname=d", "host=h password = ******** dbname=d"},
    {"password='a b\\' c' dbname=d", "password=******** dbname=d"},
    {"password=a\\ b dbname=d", "password=******** dbname=d"},
    {"password='unterminated", "password=********"},
    {"PASSWORD=x", "PASSWORD=********"},
    {"sslpassword=k password=p", "sslpassword=******** password=********"},
    {"host=h\tpassword=x", "host=h\tpassword=********"},
    // Inside a database specification and a directive text.
    {"pg:password=x host=h", "pg:password=******** host=h"},
    {"CONNECT pg:host=h password=x", "CONNECT pg:host=h password=********"},
    {"CONNECT postgresql:dbname=d password='p q'", "CONNECT postgresql:dbname=d password=********"},
    // URIs.
    {"postgresql://u:pw@h:5432/d", "postgresql://u:********@h:5432/d"},
    {"postgres://u:pw@h/d", "postgres://u:********@h/d"},
    {"postgresql://u@h:5432/d", "postgresql://u@h:5432/d"},
    {"postgresql://h:5432/d", "postgresql://h:5432/d"},
    {"postgresql://u:p/w@h/d", "postgresql://u:********@h/d"},
    {"postgresql://u:p@w@h/d", "postgresql://u:********@h/d"},
    {"postgresql://h/d?user=u&password=pw&sslmode=off",
     "postgresql://h/d?user=u&password=********&sslmode=off"},
    {"pg:postgresql://u:pw@h/d?password=x", "pg:postgresql://u:********@h/d?password=********"},
    {"dbname=postgresql://u:pw@h/d host=x", "dbname=postgresql://u:********@h/d host=x"},
    // libpq reads a URI password up to the first "@", "?" and blanks
    // included, and a connection string that is a URI to its end.
    {"postgresql://u:p?w@h/d", "postgresql://u:********@h/d"},
    {"postgresql://u:a b@h/d", "postgresql://u:********@h/d"},
    {"CONNECT pg:postgresql://u:a b@h/d", "CONNECT pg:postgresql://u:********@h/d"},
    {"postgresql://h/d?password=a b&user=u", "postgresql://h/d?password=********&user=u"},
    {"dbname='postgresql://u:a b@h/d' host=x", "dbname='postgresql://u:********@h/d' host=x"},
    {"postgresql://h:5432/d?application_name=x@y", "postgresql://h:5432/d?application_name=x@y"},
    // libpq decodes the keys of a URI's query too.
    {"postgresql:///d?pass%77ord=pw&host=h", "postgresql:///d?pass%77ord=********&host=h"},
    {"postgresql:///d?%70assword=a%zz", "postgresql:///d?%70assword=********"},
    {"postgresql:///d?SSLPASS%57ORD=k", "postgresql:///d?SSLPASS%57ORD=********"},
    {"postgresql:///d?pass%77ord2=x", "postgresql:///d?pass%77ord2=x"},
    // A key may begin right after a quote: a quoted value can hold a
    // connection string of its own.
    {"dbname='host=h password=pw' user=u", "dbname='host=h password=******** user=u"},
    {"dbname='password=pw host=h'", "dbname='password=******** host=h'"},
    {"dbname=xpassword=pw", "dbname=xpassword=pw"},
};

TEST(MaskPassword, HidesEverySecretAndKeepsTheRest) {
  for (const MaskCase& c : kCases) {
    EXPECT_EQ(c.masked, mask_password(c.text)) << "text: " << c.text;
  }
}

struct SecretsCase {
  const char* conninfo;
  std::vector<std::string> secrets;
};

TEST(ReadSecrets, ReadsValuesAsLibpqDoes) {
  const SecretsCase cases[] = {
      {"host=h dbname=d", {}},
      {"password=", {}},
      {"password=pw", {"pw"}},
      {"password = 'a b\\' c' sslpassword=k\\ ey", {"a b' c", "k ey"}},
      {"postgresql://u:hun%74er2@h/d", {"hunter2"}},
      // libpq quotes a component it cannot decode as written.
      {"postgresql://me:Sec%zzret5@/db", {"Sec%zzret5"}},
      {"postgresql:///d?pass%77ord=a%20b&sslpassword=k", {"a b", "k"}},
      // Words without "=" after an unquoted value: libpq stops there and
      // quotes the first of them.
      {"password=my secret words host=h", {"my", "secret", "words"}},
      {"password=my host = h", {"my"}},
      {"password='my' secret host=h", {"my"}},
  };
  for (const SecretsCase& c : cases) {
    EXPECT_EQ(c.secrets, read_secrets(c.conninfo)) << "conninfo: " << c.conninfo;
  }
}

TEST(MaskSecrets, MasksWholeOccurrencesInAnyWrittenForm) {
  const struct {
    const char* text;
    std::vector<std::string> secrets;
    const char* masked;
  } cases[] = {
      {"invalid percent-encoded token: \"Sec%zzret5\"", {"Sec%zzret5"},
       "invalid percent-encoded token: \"********\""},
      {"missing \"=\" after \"secret\" in connection info string", {"my", "secret"},
       "missing \"=\" after \"********\" in connection info string"},
      {"postgresql://u:hun%74er2@h/d", {"hunter2"}, "postgresql://u:********@h/d"},
      {"postgresql://u:HUN%54ER2@h/d", {"HUNTER2"}, "postgresql://u:********@h/d"},
      {"password='it\\'s' x", {"it's"}, "password='********' x"},
      {"a%25b and a%b", {"a%b"}, "******** and ********"},
      {"c:\\\\d", {"c:\\d"}, "********"},
      // Only whole occurrences: a short secret leaves longer words alone.
      {"password authentication failed for user \"a\"", {"a"},
       "password authentication failed for user \"********\""},
      {"pw pwd xpw pw.", {"pw"}, "******** pwd xpw ********."},
      {"nothing here", {}, "nothing here"},
      {"empty", {""}, "empty"},
      // One secret inside another, or overlapping it: both hidden, as in
      // the text given, whatever their order.
      {"p=* s=ab*cd", {"*", "ab*cd"}, "p=******** s=********"},
      {"s=ab*cd p=*", {"ab*cd", "*"}, "s=******** p=********"},
      {"x=ab-cd-ef", {"ab-cd", "cd-ef"}, "x=********"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.masked, mask_secrets(c.text, c.secrets)) << "text: " << c.text;
  }
}

}  // namespace
