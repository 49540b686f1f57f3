#pragma once

// The exception a relay method or test control raises to refuse a request: it reaches the client as
// a server exception. The method families, the test controls and the listener use it.

#include "platform/win/SysUtils.h"

namespace yb {

// A refusal of the stand-in server that goes back to the client as a server exception. Its
// text never holds SQL, values taken from SQL, or passwords.
YB_DECLARE_EXCEPTION(EServerError, Exception);

}  // namespace yb
