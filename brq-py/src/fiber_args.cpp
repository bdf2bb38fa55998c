// Conversion of the fibre lists and law tables of the fibre-section callables.
#include "brq_py/fiber_args.hpp"

#include "brq_py/ambient_law.hpp"
#include "brq_py/convert.hpp"

namespace brasquel {

namespace {

// One fibre: an exact tuple (y, z, area, law index). Sections run to 10^4 fibres per call, so the
// items are read in place; a wrong shape goes to the shared check for its error.
brq_fiber::Fiber fiber_of(PyObject* object) {
  if (!PyTuple_Check(object) || PyTuple_GET_SIZE(object) != 4) convert::tuple_items(object, 4);
  return brq_fiber::Fiber{convert::f64(PyTuple_GET_ITEM(object, 0)), convert::f64(PyTuple_GET_ITEM(object, 1)),
                          convert::f64(PyTuple_GET_ITEM(object, 2)), convert::u64(PyTuple_GET_ITEM(object, 3))};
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
