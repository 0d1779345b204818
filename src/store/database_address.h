// Where the survey database is: a file path, or the address of the agency's
// database server (a PostgreSQL connection URI, postgresql://...). The
// server's password is never part of an address: libpq reads it from the
// password file (~/.pgpass) or PGPASSWORD.
#pragma once

#include <QString>

namespace vimbel {

// True for postgresql://... and postgres://..., false for a file path.
bool isServerAddress(const QString& address);
// True when the address carries a password (user:secret@ or ?password=).
bool addressHoldsPassword(const QString& address);
// The address as it may be shown, logged or stored: any password taken out.
QString shownAddress(const QString& address);
// The refusal for an address that carries a password.
QString passwordInAddressMessage();

}  // namespace vimbel
