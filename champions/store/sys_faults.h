// The fault tests' table of the store's system calls (only in the store built for them): each
// entry starts as the real call, and a test replaces the ones it breaks. SystemCalls::Real() is
// the untouched table; Calls() is the one the store calls through.
#pragma once

#include <functional>

#include "champions/store/sys_calls.h"

namespace fifteen::sys {

struct SystemCalls {
#define FIFTEEN_STORE_ENTRY(R, name, params, args, realCall) std::function<R params> name;
  FIFTEEN_STORE_SYSTEM_CALLS(FIFTEEN_STORE_ENTRY)
#undef FIFTEEN_STORE_ENTRY

  static SystemCalls Real();
};

// The table the store calls through; a test changes it and puts SystemCalls::Real() back.
SystemCalls& Calls();

}  // namespace fifteen::sys
