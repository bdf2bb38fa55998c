// A replaced global operator new that counts every allocation of the program it is linked into.
#pragma once

namespace brq_fiber::testing {

long heap_allocations();

}  // namespace brq_fiber::testing
