/*
 * Wraps a server connection as a lookup of classifier schemas, and words the warning about steps
 * dropped from a history.
 */
#include "history/ServerQueries.h"

namespace history {

ClassifierSchemaQuery classifierSchemaQuery(client::VdConnection* connection) {
  // Tested once, here; the returned function does not look at the connection's state again.
  if (!connection || !(connection->stateBits & client::kConnected) || !connection->netConn)
    return {};
  return [connection](const std::string& name) -> std::optional<VdTable> {
    std::optional<std::string> target;
    return connection->get_schema_for_classifier(name, target);
  };
}

std::string droppedOperationsWarning(int count) {
  return "Warning, the last change made " + std::to_string(count) +
         " later operation(s) invalid.\nThose operations were removed.";
}

}  // namespace history
