// `Model.vtu_string`, `Model.write_vtu` and `Model.write_xdmf`: the bar mesh of the model with the
// displacements of every result case and the bar forces of the first.
#include "brq_io/io_error.hpp"
#include "brq_py/engine_errors.hpp"
#include "brq_py/results.hpp"
#include "brq_py/viewer_files.hpp"
#include "model_methods.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

Ref vtu_string(const PyModel& self, const Borrowed<PyResults>& results) {
  // The points, cells, displacement vectors and cell fields come from the same builder that
  // `write_arrays` uses, so this string and the written VTU file carry the same content; nothing
  // is written to disk here.
  const brq_io::VtuArrays arrays = brq_io::build_vtu_arrays(self.model, results->results);
  return values::text(
      brq_io::vtu_string_with_cells(arrays.points, arrays.cells, arrays.vectors, arrays.cell_fields));
}
constexpr Method kVtuString{Sig{"vtu_string", instance<PyResults, results_class>("results")}, &vtu_string,
                            "The VTU document as a string (same content as `write_vtu`)."};

// The writer is a template argument, so one body serves both `write_vtu` and `write_xdmf`; only an
// `IoError` is caught and turned into the module's error through `verr`, and any other exception
// passes through unchanged.
template <void (*Write)(const std::string&, const brq_io::VtuArrays&)>
Ref write_arrays(const PyModel& self, const Borrowed<PyResults>& results, const std::string& path) {
  try {
    // The arrays are built fresh on each call from the current model and the given results, then
    // handed straight to the writer.
    Write(path, brq_io::build_vtu_arrays(self.model, results->results));
  } catch (const brq_io::IoError& error) {
    throw verr(error);
  }
  // On success the Python call returns None.
  return none();
}
constexpr Method kWriteVtu{
    Sig{"write_vtu", instance<PyResults, results_class>("results"), str("path")}, &write_arrays<brq_io::write_vtu>,
    "Write the model's bar mesh as a VTK UnstructuredGrid file: one line cell per bar, one displacement\n"
    "field per result case (`disp_case{id}`) and the six bar forces at the origin end in the first case\n"
    "(`N_case0` .. `Mz_case0`). A non-finite value is refused and nothing is written."};
constexpr Method kWriteXdmf{
    Sig{"write_xdmf", instance<PyResults, results_class>("results"), str("path")},
    &write_arrays<brq_io::write_xdmf>,
    "**XDMF export (ParaView/HDF-style).** Same mesh + fields as `write_vtu`, in XDMF."};

}  // namespace

std::vector<PyMethodDef> model_viewer_file_methods() {
  // All three are registered as readers of the model: none of them changes it.
  return {reader<PyModel, kVtuString>(), reader<PyModel, kWriteVtu>(), reader<PyModel, kWriteXdmf>()};
}

}  // namespace brasquel
