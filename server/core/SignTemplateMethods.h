#pragma once

namespace yb {

struct TRelayHandlers;
class TServerContext;

// The account's message signatures and the public templates (seeded, read-only).
void RegisterSignTemplateMethods(TRelayHandlers& handlers, TServerContext& context);

}  // namespace yb
