// Target 7: password masking.  The bytes are a libpq connection string; a
// 0xFF byte, when there is one, is replaced by a marker password.  For
// every password (and sslpassword) that libpq's own parser reads from the
// string: when it holds the marker, the string, the "pg:" specification and
// the CONNECT directive made from it, masked as the program masks a log
// line that shows that specification, must not hold the marker; and libpq
// must not read the same password back from the masked string.
#include <libpq-fe.h>

#include <cstring>
#include <string>
#include <vector>

#include "connection.h"
#include "fuzz-sandbox.h"

namespace {

const char kMarker[] = "Mk7pQ2zW";

// The secrets libpq reads from conninfo; none when it cannot parse it.
std::vector<std::string> libpq_secrets(const std::string& conninfo) {
  std::vector<std::string> secrets;
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &error);
  PQfreemem(error);
  if (options == nullptr) return secrets;
  for (PQconninfoOption* option = options; option->keyword != nullptr; ++option) {
    if (option->val == nullptr || option->val[0] == '\0') continue;
    if (std::strcmp(option->keyword, "password") == 0 ||
        std::strcmp(option->keyword, "sslpassword") == 0) {
      secrets.push_back(option->val);
    }
  }
  PQconninfoFree(options);
  return secrets;
}

// The masking the program applies to a text that shows the database
// "pg:" + conninfo (its progress line, a CONNECT echo).
std::string masked_for_log(const std::string& text, const std::string& conninfo) {
  return mask_specification_secrets(text, {"pg:" + conninfo});
}

void check_hidden(const std::string& original, const std::string& secret,
                  const std::string& conninfo) {
  const std::string masked = masked_for_log(original, conninfo);
  const std::string details = "connection string: [" + conninfo + "]\nmasked text: [" + masked +
                              "]\npassword read by libpq: [" + secret + "]";
  if (secret.find(kMarker) != std::string::npos && masked.find(kMarker) != std::string::npos) {
    report_finding("the masked text shows the marker password", details);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string conninfo = input_text(data, size);
  if (conninfo.find('\0') != std::string::npos) return 0;  // libpq reads C strings
  if (conninfo.find(kMarker) != std::string::npos) return 0;
  const size_t slot = conninfo.find('\xff');
  if (slot != std::string::npos) conninfo.replace(slot, 1, kMarker);

  for (const std::string& secret : libpq_secrets(conninfo)) {
    check_hidden(conninfo, secret, conninfo);
    check_hidden("pg:" + conninfo, secret, conninfo);
    check_hidden("CONNECT pg:" + conninfo, secret, conninfo);
    if (secret.find_first_not_of('*') == std::string::npos) continue;
    const std::string masked = masked_for_log(conninfo, conninfo);
    for (const std::string& read_back : libpq_secrets(masked)) {
      if (read_back == secret) {
        report_finding("libpq reads the password from the masked text",
                       "connection string: [" + conninfo + "]\nmasked text: [" + masked + "]");
      }
    }
  }
  return 0;
}
