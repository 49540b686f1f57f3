// A data packet as the client takes an answer: into a client dataset, then read through.

#include "platform/data/DBClient.h"
#include "platform/win/SysUtils.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray packet(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        yb::TClientDataSet dataset;
        dataset.SetData(packet);
        for (dataset.First(); !dataset.Eof(); dataset.Next()) {
            for (int i = 0; i < dataset.FieldCount(); ++i)
                (void)dataset.Field(i).AsString();
        }
        (void)dataset.Data();
    } catch (const yb::Exception&) {
    }
    return 0;
}
