#include "conninfo-mask.h"

#include <gtest/gtest.h>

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
};

TEST(MaskPassword, HidesEverySecretAndKeepsTheRest) {
  for (const MaskCase& c : kCases) {
    EXPECT_EQ(c.masked, mask_password(c.text)) << "text: " << c.text;
  }
}

}  // namespace
