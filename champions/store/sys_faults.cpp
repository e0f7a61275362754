// The real calls behind the fault tests' table.
#include "champions/store/sys_faults.h"

namespace fifteen::sys {

SystemCalls SystemCalls::Real() {
  SystemCalls c;
#define FIFTEEN_STORE_REAL(R, name, params, args, realCall) \
  c.name = [] params -> R { return realCall args; };
  FIFTEEN_STORE_SYSTEM_CALLS(FIFTEEN_STORE_REAL)
#undef FIFTEEN_STORE_REAL
  return c;
}

// Hands out a reference, not a copy, so that what a test assigns is what the store calls next.
SystemCalls& Calls() {
  // Made on the first call, which the language guards against two threads arriving together. Later
  // changes to the entries have no such guard: replace them only while no other thread is calling
  // through the table.
  static SystemCalls calls = SystemCalls::Real();
  return calls;
}

}  // namespace fifteen::sys
