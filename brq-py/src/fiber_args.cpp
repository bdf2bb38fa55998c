// Conversion of the fibre lists and law tables of the fibre-section callables.
#include "brq_py/fiber_args.hpp"

#include "brq_py/ambient_law.hpp"
#include "brq_py/convert.hpp"

namespace brasquel {

namespace {

// One fibre: an exact tuple (y, z, area, law index).
brq_fiber::Fiber fiber_of(PyObject* object) {
  const std::vector<PyObject*> items = convert::tuple_items(object, 4);
  return brq_fiber::Fiber{convert::f64(items[0]), convert::f64(items[1]), convert::f64(items[2]),
                          convert::u64(items[3])};
}

brq_fiber::ambient::AmbientLaw law_of(PyObject* object) {
  return copy_arg<PyAmbientLaw, ambient_law_class>(object).law;
}

}  // namespace

std::vector<brq_fiber::Fiber> fibers_of(PyObject* object) { return convert::list(object, fiber_of); }

std::vector<brq_fiber::ambient::AmbientLaw> laws_of(PyObject* object) {
  return convert::list(object, law_of);
}

}  // namespace brasquel
