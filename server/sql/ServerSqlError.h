#pragma once

// The exception of every failure of the SQL engine. Everything under server/sql raises it; a relay
// call that fails with it answers the client an exception with its text.

#include "platform/win/SysUtils.h"

namespace yb {

// Every failure of the stand-in server's SQL engine. The message names what went wrong in
// general terms and never repeats the SQL text or a value taken from it, so that it can be
// answered to a client and written to a log.
YB_DECLARE_EXCEPTION(EServerSqlError, Exception);

}  // namespace yb
