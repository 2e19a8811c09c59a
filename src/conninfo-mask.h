// Hiding secrets in PostgreSQL connection strings before they are printed.
#ifndef DOCWEAVE_CONNINFO_MASK_H_
#define DOCWEAVE_CONNINFO_MASK_H_

#include <string>
#include <vector>

// Returns text with every secret of a libpq connection string replaced by
// "********": the value of each password or sslpassword key (quoted or not,
// with or without blanks around the "="), the password of a
// postgresql:// or postgres:// URI and a password parameter of its query
// (its key percent-decoded, as libpq reads it).
// Everything else is copied unchanged, so the function can be applied to a
// bare connection string, to a "pg:..." database specification or to a
// whole directive text such as "CONNECT pg:host=h password=x".
std::string mask_password(const std::string& text);

// The secrets of one libpq connection string as read by hand (the reading
// of mask_password()): each hidden value as libpq reads it (quotes and
// backslash escapes resolved, URI parts percent-decoded unless libpq would
// refuse them), and each word after an unquoted secret value that holds
// no "=", where libpq would refuse the string and quote that word.
std::vector<std::string> read_secrets(const std::string& conninfo);

// Returns text with each whole occurrence of each secret replaced by
// "********": written plainly, with backslash escapes or percent-encoded,
// and not run together with a letter or digit on either side.  Meant for
// texts that show a connection string or quote parts of it, such as
// libpq's error messages.
std::string mask_secrets(const std::string& text, const std::vector<std::string>& secrets);

#endif  // DOCWEAVE_CONNINFO_MASK_H_
