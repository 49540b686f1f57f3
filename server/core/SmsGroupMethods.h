#pragma once

// The SMS group family of relay methods, and the service number of a group. RelayFamilies registers
// the methods; the demo set-up numbers its groups with GroupSpCode.

#include <QString>

namespace yb {

// The service number of an SMS group.
QString GroupSpCode(qint64 groupId);

struct TRelayHandlers;
class TServerContext;

// The account's SMS groups: apply (an id and an SP code of its own), rename, enable and
// disable, the group-name flag, members, the message history and sending to the members.
void RegisterSmsGroupMethods(TRelayHandlers& handlers, TServerContext& context);

}  // namespace yb
