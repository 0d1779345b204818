// The server engine: the agency's PostgreSQL database through libpq. Values
// travel as text parameters of prepared statements (and the vehicles of an
// import as COPY data); none is ever part of the SQL text.
#pragma once

#include "store/engine.h"

namespace vimbel {

// Connects to the server at the address (a libpq connection URI without a
// password). Database handles of one thread on one address share a
// connection, so that the traffic-flow table a desk builds in its own
// temporary Breakdown is there for the grid that reads it next.
std::unique_ptr<DatabaseEngine> connectToServer(const QString& address);

// The server process serving this handle's connection, for the tests that
// break a connection off from outside.
int serverProcessOf(const DatabaseEngine& engine);

}  // namespace vimbel
