// Where the survey database is: a file path, or the address of the agency's
// database server (a PostgreSQL connection URI, postgresql://...). The
// server's password is never part of an address: libpq reads it from the
// password file (~/.pgpass) or PGPASSWORD.
#pragma once

#include "base/outcome.h"

#include <QString>

namespace vimbel {

// True for postgresql://... and postgres://..., false for a file path.
bool isServerAddress(const QString& address);
// True for libpq's other spelling of a server, keyword=value words
// ("host=h dbname=d"), which names neither a file nor an address this
// program takes.
bool isConnectionString(const QString& address);
// True when the address (or a connection string) carries a password, in
// any spelling libpq reads as one: user:secret@, ?password=, ?PASSWORD=,
// ?pass%77ord=, sslpassword, password='a b'.
bool addressHoldsPassword(const QString& address);
// The address as it may be shown, logged or stored: every password masked,
// the rest as written. A file path is given back as it is.
QString shownAddress(const QString& address);
// The refusal for an address that carries a password.
QString passwordInAddressMessage();
// The same, naming the address with its password masked.
QString passwordInAddressMessage(const QString& address);
// Whether a database named on a command line can be used as it is written:
// refused for a password in it or a connection string, done for a file path
// or a server address without a password. The reason never holds the
// password.
Outcome addressRefusal(const QString& address);

}  // namespace vimbel
