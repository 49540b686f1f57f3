#pragma once

// The timed report sends: the pass that sends the due rows of the send plans, and its test
// controls. main runs the pass on the server's timer; RelayFamilies registers the controls.

namespace yb {

class TServerContext;
class TTestControls;

// What one pass over the send plans did.
struct TPlanRunResult {
    int Sent = 0;
    int Missed = 0;
};

// The timed report sends, by the server's clock: per rule the latest unsent plan row that is
// due is sent and its earlier due rows are marked missed (no backlog). A send runs the rule's
// query module on the query database with the rule's parameter and sends a non-empty answer
// as one "timer" message to the rule's mobiles, charged to the server's SMS account (its
// administrator as operator), with one query-log row per mobile. An empty answer, bad
// receivers or a refused charge make the row missed (the reason is logged). Afterwards every
// enabled rule is planned ahead again.
TPlanRunResult RunSendPlans(TServerContext& context);

// Test controls (arguments -> answer):
//   run-plans {} -> {"sent": n, "missed": m}   RunSendPlans now
void RegisterReportSendTestControls(TTestControls& controls, TServerContext& context);

}  // namespace yb
