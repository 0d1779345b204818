// The one place that knows which engine an address names, so that the
// facade (database.cpp) holds an engine without knowing either kind.
#include "server/pg_engine.h"
#include "store/database_address.h"
#include "store/engine.h"
#include "store/sqlite_engine.h"

namespace vimbel {

ChosenEngine openEngine(const QString& address) {
    if (isServerAddress(address)) {
        return {connectToServer(address), shownAddress(address)};
    }
    return {openSqliteFile(address), address};
}

ChosenEngine createEngine(const QString& address) {
    if (isServerAddress(address)) {
        return openEngine(address);
    }
    return {createSqliteFile(address), address};
}

}  // namespace vimbel
