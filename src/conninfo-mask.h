// Hiding secrets in PostgreSQL connection strings before they are printed.
#ifndef DOCWEAVE_CONNINFO_MASK_H_
#define DOCWEAVE_CONNINFO_MASK_H_

#include <string>

// Returns text with every secret of a libpq connection string replaced by
// "********": the value of each password or sslpassword key (quoted or not,
// with or without blanks around the "="), the password of a
// postgresql:// or postgres:// URI and a password parameter of its query.
// Everything else is copied unchanged, so the function can be applied to a
// bare connection string, to a "pg:..." database specification or to a
// whole directive text such as "CONNECT pg:host=h password=x".
std::string mask_password(const std::string& text);

#endif  // DOCWEAVE_CONNINFO_MASK_H_
