// Target 7: password masking.  The bytes are a libpq connection string; a
// 0xFF byte, when there is one, is replaced by a marker password.  For
// every password (and sslpassword) that libpq's own parser reads from the
// string, the masked text of the string, of the "pg:" specification and
// of the CONNECT directive made from it must not show it: the marker must
// be gone, the password must occur fewer times than before, and libpq
// must not read it back from the masked string.
#include <libpq-fe.h>

#include <cstring>
#include <string>
#include <vector>

#include "conninfo-mask.h"
#include "fuzz-sandbox.h"

namespace {

const char kMarker[] = "Mk7pQ2zW";

size_t occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1)) {
    ++count;
  }
  return count;
}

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

// Whether counting the password's occurrences in the texts proves
// anything: it must be spelled in the string as it reads (no quote,
// backslash or percent escape), not be spelled by the mask itself
// ("password=****"), and be long enough not to occur by chance.
bool countable(const std::string& secret) {
  if (secret.size() < 3) return false;
  for (char c : secret) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                       (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-';
    if (!plain) return false;
  }
  return true;
}

void check_hidden(const std::string& original, const std::string& secret,
                  const std::string& conninfo) {
  const std::string masked = mask_password(original);
  const std::string details = "connection string: [" + conninfo + "]\nmasked text: [" + masked +
                              "]\npassword read by libpq: [" + secret + "]";
  if (secret.find(kMarker) != std::string::npos && masked.find(kMarker) != std::string::npos) {
    report_finding("the masked text shows the marker password", details);
  }
  const size_t shown = occurrences(masked, secret);
  if (countable(secret) && shown > 0 && shown >= occurrences(original, secret)) {
    report_finding("the masked text shows the password", details);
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
    for (const std::string& read_back : libpq_secrets(mask_password(conninfo))) {
      if (read_back == secret) {
        report_finding("libpq reads the password from the masked text",
                       "connection string: [" + conninfo + "]\nmasked text: [" +
                           mask_password(conninfo) + "]");
      }
    }
  }
  return 0;
}
