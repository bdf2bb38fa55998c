// Lazy, once-per-process creation of class objects.
#include "brq_py/classes.hpp"

#include <deque>
#include <string>

#include "brq_model/number_text.hpp"

namespace brasquel {

namespace {

// The spec name always carries the module ("brasquel.<name>") so that the class gets
// __module__ "brasquel" without the interpreter's warning for dotless names; __name__ is the
// part after the dot either way.
PyTypeObject* create_class(ClassDef& def) {
  static std::deque<std::string> qualified_names;  // spec names live as long as the types
  qualified_names.push_back(std::string("brasquel.") + def.name);
  std::vector<PyType_Slot> slots;
  PyType_Spec spec{};
  spec.name = qualified_names.back().c_str();
  def.describe(slots, spec);
  slots.push_back({0, nullptr});
  spec.slots = slots.data();
  PyObject* type = PyType_FromSpec(&spec);
  if (type == nullptr) return nullptr;
  auto* type_object = reinterpret_cast<PyTypeObject*>(type);
  if (!def.qualified) type_object->tp_name = def.name;
  return type_object;
}

}  // namespace

PyTypeObject* class_object(ClassDef& def) {
  // The interpreter lock serialises callers; a failed attempt leaves the slot empty.
  if (def.object == nullptr) {
    PyTypeObject* created = create_class(def);
    if (created == nullptr) {
      PyObject* type = nullptr;
      PyObject* cause = nullptr;
      PyObject* traceback = nullptr;
      PyErr_Fetch(&type, &cause, &traceback);
      PyErr_NormalizeException(&type, &cause, &traceback);
      Py_XDECREF(type);
      Py_XDECREF(traceback);
      const std::string message =
          brq_model::fmt("An error occurred while initializing class {}", def.name);
      PyErr_SetString(PyExc_RuntimeError, message.c_str());
      if (cause != nullptr) {
        PyObject* t = nullptr;
        PyObject* v = nullptr;
        PyObject* tb = nullptr;
        PyErr_Fetch(&t, &v, &tb);
        PyErr_NormalizeException(&t, &v, &tb);
        PyException_SetCause(v, cause);  // steals the cause
        PyErr_Restore(t, v, tb);
      }
      throw PyErrorSet{};
    }
    def.object = created;
  }
  return def.object;
}

}  // namespace brasquel
