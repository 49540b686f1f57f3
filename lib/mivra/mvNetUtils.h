#pragma once

#include "lib/mivra/mvRuntimeIntf.h"

namespace yb {

class TmvNetUtils final : public ImvNetUtils {
public:
    QString GetComputerName() override;
    QString GetLocalIPAddress() override;
};

}  // namespace yb
