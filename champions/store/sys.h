// Every system call the champions file store makes, under one name each (the list is
// sys_calls.h). The game's own build maps each name straight onto the call; the fault tests
// build the same store a second time (FIFTEEN_STORE_FAULTS) with each name going through a
// table they may change, so that any call can be made to fail at a chosen moment without the
// game carrying a single hook.
#pragma once

#include "champions/store/sys_calls.h"

#ifdef FIFTEEN_STORE_FAULTS
#include "champions/store/sys_faults.h"
#endif

namespace fifteen::sys {

#ifdef FIFTEEN_STORE_FAULTS
#define FIFTEEN_STORE_CALL(R, name, params, args, realCall) \
  inline R name params {                                    \
    return Calls().name args;                               \
  }
#else
#define FIFTEEN_STORE_CALL(R, name, params, args, realCall) \
  inline R name params {                                    \
    return realCall args;                                   \
  }
#endif
FIFTEEN_STORE_SYSTEM_CALLS(FIFTEEN_STORE_CALL)
#undef FIFTEEN_STORE_CALL

}  // namespace fifteen::sys
