#pragma once

namespace yb {

// Keeps memory freed by one large operation (a query's answer, a sort, a list's cells) for
// the next one instead of handing it back to the system: without it every large block is
// mapped afresh and faulted in page by page on each use. Set once at start-up of the
// plug-in and of the server; later calls change nothing.
void KeepFreedHeap();

}  // namespace yb
