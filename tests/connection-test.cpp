// Connection selection in the full build.  The PostgreSQL words and the
// default connection depend on a server and are tested with that back end.
#include "connection-shared-tests.h"

#include <string>

// Where the hand reading of a connection string takes another stretch of
// text for a value than libpq does, the passwords libpq reads are still
// hidden in full.  Each string has "Mk7pQ2zW" in its password as libpq
// reads it.
TEST(ConnectionMaskTest, HidesWhatLibpqReadsWhereTheHandReadingDiffers) {
  const char* const conninfos[] = {
      "dbname= password='x password=a'Mk7pQ2zW",
      "host=a:postgresql://h password=Mk7pQ2zW",
      "dbname=' postgres://x'sslpassword=Mk7pQ2zW",
      "postgres://?@?password=Mk7pQ2zW",
  };
  for (const char* conninfo : conninfos) {
    const std::string specification = std::string("pg:") + conninfo;
    for (const std::string& text : {specification, "CONNECT " + specification}) {
      const std::string masked = mask_specification_secrets(text, {specification});
      EXPECT_EQ(std::string::npos, masked.find("Mk7pQ2zW")) << masked;
    }
  }
}
