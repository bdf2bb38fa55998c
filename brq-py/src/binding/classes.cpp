// Lazy, once-per-process creation of class objects from their specs.
#include "brq_py/classes.hpp"

#include <deque>
#include <string>

#include "brq_model/number_text.hpp"

namespace brasquel {

namespace {

// The spec name always carries the module ("brasquel.<name>") so that the class gets
// __module__ "brasquel" without the interpreter's warning for dotless names; __name__ is the
// part after the dot either way. The tables stay in the ClassDef, which lives as long as the
// type.
PyTypeObject* create_class(ClassDef& def) {
  static std::deque<std::string> qualified_names;  // spec names live as long as the types
  ClassSpec& spec = def.spec;
  qualified_names.push_back(std::string("brasquel.") + spec.name);
  PyType_Spec type_spec{};
  type_spec.name = qualified_names.back().c_str();
  type_spec.basicsize = def.basicsize;
  type_spec.itemsize = 0;
  type_spec.flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_IMMUTABLETYPE;
  std::vector<PyType_Slot> slots;
  slots.push_back({Py_tp_dealloc, reinterpret_cast<void*>(def.dealloc)});
  if (spec.init.make != nullptr) {
    slots.push_back({Py_tp_doc, const_cast<char*>(make_doc(spec.init.signature, spec.doc))});
    slots.push_back({Py_tp_new, reinterpret_cast<void*>(spec.init.make)});
  } else {
    type_spec.flags |= Py_TPFLAGS_DISALLOW_INSTANTIATION;
    slots.push_back({Py_tp_doc, const_cast<char*>(spec.doc)});
  }
  // A sentinel ends each table (once: a failed creation may be retried).
  if (!spec.methods.empty() && spec.methods.back().ml_name != nullptr) {
    spec.methods.push_back(PyMethodDef{nullptr, nullptr, 0, nullptr});
  }
  if (!spec.methods.empty()) slots.push_back({Py_tp_methods, spec.methods.data()});
  if (!spec.getters.empty() && spec.getters.back().name != nullptr) {
    spec.getters.push_back(PyGetSetDef{nullptr, nullptr, nullptr, nullptr, nullptr});
  }
  if (!spec.getters.empty()) slots.push_back({Py_tp_getset, spec.getters.data()});
  for (const PyType_Slot& slot : spec.slots) slots.push_back(slot);
  slots.push_back({0, nullptr});
  type_spec.slots = slots.data();
  PyObject* type = PyType_FromSpec(&type_spec);
  if (type == nullptr) return nullptr;
  auto* type_object = reinterpret_cast<PyTypeObject*>(type);
  if (!spec.qualified) type_object->tp_name = spec.name;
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
          brq_model::fmt("An error occurred while initializing class {}", def.name());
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

std::vector<PyMethodDef> join(std::initializer_list<std::vector<PyMethodDef>> groups) {
  std::vector<PyMethodDef> all;
  for (const std::vector<PyMethodDef>& group : groups) {
    all.insert(all.end(), group.begin(), group.end());
  }
  return all;
}

}  // namespace brasquel
