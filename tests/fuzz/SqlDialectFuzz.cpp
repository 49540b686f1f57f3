// The SQL dialect's front end: splitting into batches, recognizing and rewriting each.

#include "platform/win/SysUtils.h"
#include "server/sql/SqlBatchSplitter.h"
#include "server/sql/SqlDialect.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        // An exception thrown while splitting is caught by the outer handler.
        for (const yb::SqlBatch& batch : yb::SplitSqlBatches(text)) {
            // Each batch is planned inside its own try, so a batch that throws does not stop the
            // later batches from being planned.
            try {
                (void)yb::PlanSqlBatch(batch);
            } catch (const yb::Exception&) {
            }
        }
    } catch (const yb::Exception&) {
    }
    return 0;
}
