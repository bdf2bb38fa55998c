// The PolyData, UnstructuredGrid and XDMF document texts, each built in one reserved buffer.
#include <charconv>
#include <string_view>

#include "brq_io/stored_results.hpp"
#include "brq_io/viewer_files.hpp"
#include "brq_model/interrupt.hpp"
#include "brq_model/number_text.hpp"
#include "xml_chars.hpp"

namespace brq_io {
namespace {

// A field name inside a double-quoted attribute. Tab, line feed and carriage return become
// character references, since attribute normalisation would turn them into blanks; a character
// that XML 1.0 cannot carry at all (the other C0 controls, U+FFFE, U+FFFF) and a byte sequence
// that is not UTF-8 become U+FFFD, so the document always parses.
void append_name(std::string& out, std::string_view name) {
  // Each step is at least one byte long, so the loop always moves forward, even on bytes that are
  // not UTF-8.
  for (std::size_t at = 0; at < name.size();) {
    const detail::Utf8Step step = detail::utf8_step(name, at);
    // An ill-formed step switches on 0 and falls to the default branch, where it becomes U+FFFD. A
    // written NUL also lands there, and xml_char rejects it.
    switch (step.valid ? step.code : 0) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\t': out += "&#9;"; break;
      case '\n': out += "&#10;"; break;
      case '\r': out += "&#13;"; break;
      default:
        if (step.valid && detail::xml_char(step.code)) {
          // A character XML can carry is copied as its original bytes.
          out += name.substr(at, step.length);
        } else {
          // One U+FFFD for each ill-formed subpart. The bytes E0 80 give two: 80 is outside A0..BF
          // after E0, so the first step is one byte, and the lone 80 is a second step.
          out += "\xEF\xBF\xBD";
        }
    }
    at += step.length;
  }
}

// An append-only text buffer whose methods return *this, so a whole line can be written as one
// chain of calls. take() moves the text out, and the Document is used up after it.
class Document {
 public:
  explicit Document(std::size_t reserve) { out_.reserve(reserve); }

  Document& indent(std::size_t spaces) {
    out_.append(spaces, ' ');
    return *this;
  }
  Document& text(std::string_view text) {
    out_ += text;
    return *this;
  }
  Document& name(std::string_view name) {
    append_name(out_, name);
    return *this;
  }
  // Each number written advances the poll. The buffer holds the 20 digits of the largest
  // std::uint64_t, so to_chars always succeeds, and its ptr marks the end of the digits.
  Document& count(std::uint64_t value) {
    interrupt_poll_.tick();
    char buf[24];
    out_.append(buf, std::to_chars(buf, buf + sizeof buf, value).ptr);
    return *this;
  }
  Document& end() {
    out_ += '\n';
    return *this;
  }
  // A whole line of fixed text.
  Document& line(std::size_t spaces, std::string_view text) { return indent(spaces).text(text).end(); }
  // Every value followed by one blank.
  Document& value(double v) {
    // Every value is followed by a blank, so a line of values ends with a trailing blank.
    interrupt_poll_.tick();
    brq_model::append_num(out_, v);
    out_ += ' ';
    return *this;
  }
  Document& index(std::uint64_t v) {
    count(v);
    out_ += ' ';
    return *this;
  }
  // "x y z" without a trailing blank.
  Document& triple(std::size_t spaces, const ViewerPoint& p) {
    // One tick for the whole point, not one per coordinate.
    interrupt_poll_.tick();
    indent(spaces);
    brq_model::append_num(out_, p[0]);
    out_ += ' ';
    brq_model::append_num(out_, p[1]);
    out_ += ' ';
    brq_model::append_num(out_, p[2]);
    return end();
  }
  Document& scalar_line(std::size_t spaces, const std::vector<double>& values) {
    indent(spaces);
    for (const double v : values) value(v);
    return end();
  }
  Document& cell_line(std::size_t spaces, std::span<const ViewerCell> cells) {
    indent(spaces);
    for (const ViewerCell& cell : cells) index(cell[0]).index(cell[1]);
    return end();
  }
  // step, 2 step, ..., count step
  Document& offsets_line(std::size_t spaces, std::size_t count, std::uint64_t step) {
    indent(spaces);
    // With count 3 and step 2 this writes "2 4 6 "; with count 0 the line has only its indent.
    for (std::size_t i = 1; i <= count; ++i) index(step * i);
    return end();
  }

  std::string take() { return std::move(out_); }

 private:
  std::string out_;
  // Numbers written between two looks for Ctrl-C: the mesh of a large model takes seconds.
  brq_model::InterruptPoll interrupt_poll_{4096};
};

void sign_convention_comment(Document& doc) {
  // Written between the XML declaration and the root element, where XML allows a comment.
  doc.text("<!-- EFFORT cell-data sign convention: ").text(kBarForceSignConvention).text(" -->").end();
}

// The VTK point coordinates block.
void points_block(Document& doc, std::span<const ViewerPoint> points) {
  doc.line(6, "<Points>");
  doc.line(8, "<DataArray type=\"Float64\" NumberOfComponents=\"3\" format=\"ascii\">");
  // One point per line, three Float64 numbers each.
  for (const ViewerPoint& p : points) doc.triple(10, p);
  doc.line(8, "</DataArray>");
  doc.line(6, "</Points>");
}

// A VTK PointData or CellData block of scalar fields, the first one active; nothing without fields.
void scalar_block(Document& doc, std::string_view tag, std::span<const CellScalar> fields) {
  if (fields.empty()) return;
  // The Scalars attribute makes the first field the active one.
  doc.indent(6).text("<").text(tag).text(" Scalars=\"").name(fields.front().name).text("\">").end();
  for (const CellScalar& field : fields) {
    doc.indent(8).text("<DataArray type=\"Float64\" Name=\"").name(field.name).text("\" format=\"ascii\">").end();
    doc.scalar_line(10, field.values);
    doc.line(8, "</DataArray>");
  }
  doc.indent(6).text("</").text(tag).text(">").end();
}

}  // namespace

// Every point becomes one vertex cell, so connectivity runs 0..n-1 and offsets run 1..n. For n = 3
// these are "0 1 2 " and "1 2 3 ". The reserve is an estimate; the string still grows past it.
std::string vtp_string(std::span<const ViewerPoint> points, std::span<const CellScalar> fields) {
  const std::size_t n = points.size();
  Document doc(512 + 48 * n);
  doc.line(0, "<?xml version=\"1.0\"?>");
  doc.line(0, "<VTKFile type=\"PolyData\" version=\"0.1\" byte_order=\"LittleEndian\">");
  doc.line(2, "<PolyData>");
  // One vertex per point, so NumberOfVerts equals NumberOfPoints.
  doc.indent(4).text("<Piece NumberOfPoints=\"").count(n).text("\" NumberOfVerts=\"").count(n);
  doc.text("\" NumberOfLines=\"0\" NumberOfStrips=\"0\" NumberOfPolys=\"0\">").end();
  points_block(doc, points);
  doc.line(6, "<Verts>");
  doc.line(8, "<DataArray type=\"Int64\" Name=\"connectivity\" format=\"ascii\">");
  doc.indent(10);
  for (std::size_t i = 0; i < n; ++i) doc.index(i);
  doc.end();
  doc.line(8, "</DataArray>");
  doc.line(8, "<DataArray type=\"Int64\" Name=\"offsets\" format=\"ascii\">");
  doc.offsets_line(10, n, 1);
  doc.line(8, "</DataArray>");
  doc.line(6, "</Verts>");
  // The fields are per point here, matching the length that check_vtp requires.
  scalar_block(doc, "PointData", fields);
  doc.line(4, "</Piece>");
  doc.line(2, "</PolyData>");
  doc.line(0, "</VTKFile>");
  return doc.take();
}

// Each cell is a two-point line: connectivity lists the point pairs, offsets grow by 2 and every
// type is 3, the VTK line cell. For two cells the offsets are "2 4 ".
std::string vtu_string_with_cells(std::span<const ViewerPoint> points, std::span<const ViewerCell> cells,
                                  std::span<const PointVector> vectors, std::span<const CellScalar> cell_fields) {
  const std::size_t n = points.size();
  const std::size_t m = cells.size();
  Document doc(1024 + 64 * n);
  doc.line(0, "<?xml version=\"1.0\"?>");
  sign_convention_comment(doc);
  doc.line(0, "<VTKFile type=\"UnstructuredGrid\" version=\"0.1\" byte_order=\"LittleEndian\">");
  doc.line(2, "<UnstructuredGrid>");
  doc.indent(4).text("<Piece NumberOfPoints=\"").count(n).text("\" NumberOfCells=\"").count(m).text("\">").end();
  points_block(doc, points);
  doc.line(6, "<Cells>");
  doc.line(8, "<DataArray type=\"Int64\" Name=\"connectivity\" format=\"ascii\">");
  doc.cell_line(10, cells);
  doc.line(8, "</DataArray>");
  doc.line(8, "<DataArray type=\"Int64\" Name=\"offsets\" format=\"ascii\">");
  doc.offsets_line(10, m, 2);
  doc.line(8, "</DataArray>");
  doc.line(8, "<DataArray type=\"UInt8\" Name=\"types\" format=\"ascii\">");
  doc.indent(10);
  // 3 is the VTK cell type of a straight line between two points.
  for (std::size_t i = 0; i < m; ++i) doc.text("3 ");
  doc.end();
  doc.line(8, "</DataArray>");
  doc.line(6, "</Cells>");
  // Displacements go to PointData, with the first vector field active; without vectors the block
  // is left out.
  if (!vectors.empty()) {
    doc.indent(6).text("<PointData Vectors=\"").name(vectors.front().name).text("\">").end();
    for (const PointVector& field : vectors) {
      doc.indent(8).text("<DataArray type=\"Float64\" Name=\"").name(field.name);
      doc.text("\" NumberOfComponents=\"3\" format=\"ascii\">").end();
      for (const ViewerPoint& v : field.values) doc.triple(10, v);
      doc.line(8, "</DataArray>");
    }
    doc.line(6, "</PointData>");
  }
  // Forces are per cell, so the scalar fields go to CellData.
  scalar_block(doc, "CellData", cell_fields);
  doc.line(4, "</Piece>");
  doc.line(2, "</UnstructuredGrid>");
  doc.line(0, "</VTKFile>");
  return doc.take();
}

// The same arrays as the UnstructuredGrid: cells as two-node polylines, points as XYZ geometry,
// each vector field as a node attribute and each scalar field as a cell attribute.
std::string xdmf_string(std::span<const ViewerPoint> points, std::span<const ViewerCell> cells,
                        std::span<const PointVector> vectors, std::span<const CellScalar> cell_fields) {
  // Without NumberType and Precision an XDMF reader takes the values as 4-byte floats.
  constexpr std::string_view kDoubles = "\" NumberType=\"Float\" Precision=\"8\" Format=\"XML\">";
  const std::size_t n = points.size();
  const std::size_t m = cells.size();
  Document doc(1024 + 48 * n);
  doc.line(0, "<?xml version=\"1.0\" ?>");
  sign_convention_comment(doc);
  doc.line(0, "<Xdmf Version=\"3.0\">");
  doc.line(2, "<Domain>");
  // The grid name is fixed, whatever the model.
  doc.line(4, "<Grid Name=\"brasquel\" GridType=\"Uniform\">");
  doc.indent(6).text("<Topology TopologyType=\"Polyline\" NumberOfElements=\"").count(m);
  doc.text("\" NodesPerElement=\"2\">").end();
  // Dimensions is "rows columns": four cells give "4 2".
  doc.indent(8).text("<DataItem Dimensions=\"").count(m).text(" 2\" NumberType=\"Int\" Format=\"XML\">").end();
  doc.cell_line(10, cells);
  doc.line(8, "</DataItem>");
  doc.line(6, "</Topology>");
  doc.line(6, "<Geometry GeometryType=\"XYZ\">");
  doc.indent(8).text("<DataItem Dimensions=\"").count(n).text(" 3").text(kDoubles).end();
  for (const ViewerPoint& p : points) doc.triple(10, p);
  doc.line(8, "</DataItem>");
  doc.line(6, "</Geometry>");
  for (const PointVector& field : vectors) {
    doc.indent(6).text("<Attribute Name=\"").name(field.name).text("\" AttributeType=\"Vector\" Center=\"Node\">").end();
    // The row count comes from the field's own length, not from the point count.
    doc.indent(8).text("<DataItem Dimensions=\"").count(field.values.size()).text(" 3").text(kDoubles).end();
    for (const ViewerPoint& v : field.values) doc.triple(10, v);
    doc.line(8, "</DataItem>");
    doc.line(6, "</Attribute>");
  }
  for (const CellScalar& field : cell_fields) {
    doc.indent(6).text("<Attribute Name=\"").name(field.name).text("\" AttributeType=\"Scalar\" Center=\"Cell\">").end();
    // A scalar field has one dimension: its value count.
    doc.indent(8).text("<DataItem Dimensions=\"").count(field.values.size()).text(kDoubles).end();
    doc.scalar_line(10, field.values);
    doc.line(8, "</DataItem>");
    doc.line(6, "</Attribute>");
  }
  doc.line(4, "</Grid>");
  doc.line(2, "</Domain>");
  doc.line(0, "</Xdmf>");
  return doc.take();
}

}  // namespace brq_io
