// A replaced global operator new that counts every allocation of the program it is linked into,
// and the bytes they ask for.
#pragma once

namespace brq_fiber::testing {

long heap_allocations();
long heap_bytes();  // requested so far, frees not subtracted

}  // namespace brq_fiber::testing
