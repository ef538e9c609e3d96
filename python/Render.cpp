// Pictures of graphs, drawn by the same code as `vmrb render`: this file is
// the module's one use of the library render/ (drawPicture below).

#include <pybind11/pybind11.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include <vemra/DescriptorStream.h>
#include <vemra/OutputFile.h>

#include "Objects.h"
#include "Renderer.h"
#include "Transfer.h"

namespace vemrapy {

namespace {

struct PictureRequest {
  vmr::PictureFormat format = vmr::PictureFormat::PNG;
  vmr::RenderOptions options;
};

/// Draws graph to out as `vmrb render` draws it. False, with why, when the
/// picture could not be made; what the drawing notices goes to notes.
bool drawPicture(const vmr::Graph &graph, const PictureRequest &request, std::ostream &out,
                 std::vector<std::string> &notes, std::string &why) {
  return vmr::drawGraph(graph, request.options, request.format, out, notes, why);
}

unsigned int sideFrom(py::handle value, const char *what) {
  unsigned int side = 0;
  const Fit fit = fromPython(value, side);
  if (fit == Fit::EXACT && (side < 1 || side > vmr::MAX_PICTURE_SIDE))
    raiseUnless(Fit::OUT_OF_RANGE, std::string("the picture's ") + what + " is 1 to " +
                                       std::to_string(vmr::MAX_PICTURE_SIDE) + " pixels, not " +
                                       std::to_string(side));
  raiseUnless(fit, std::string("the picture's ") + what + " is a number of pixels, not " +
                       py::repr(value).cast<std::string>());
  return side;
}

/// format "png" or "svg"; labels None leaves them to the graph's size.
PictureRequest requestOf(py::handle formatGiven, py::handle width, py::handle height, py::handle labels) {
  PictureRequest request;
  const std::string format = nameFrom(formatGiven, "a picture format");
  if (format == "png")
    request.format = vmr::PictureFormat::PNG;
  else if (format == "svg")
    request.format = vmr::PictureFormat::SVG;
  else
    throw py::value_error("no picture format is named \"" + format + "\" (png or svg)");
  request.options.width = sideFrom(width, "width");
  request.options.height = sideFrom(height, "height");
  if (!labels.is_none()) {
    bool shown = false;
    raiseUnless(fromPython(labels, shown), "labels is True, False or None");
    request.options.labelsSaid = true;
    request.options.labels = shown;
  }
  return request;
}

/// The picture's bytes.
py::bytes picture(const GraphHandle &h, py::handle format, py::handle width, py::handle height,
                  py::handle labels) {
  const PictureRequest request = requestOf(format, width, height, labels);
  std::ostringstream out;
  std::string why;
  std::vector<std::string> notes;
  bool drawn = false;
  {
    const ReadHold hold(*h.owner);
    py::gil_scoped_release released;
    drawn = drawPicture(*h.graph, request, out, notes, why);
  }
  warnAll(notes);
  if (!drawn)
    throw std::runtime_error("the picture could not be drawn: " + why);
  return py::bytes(out.str());
}

/// ("", 0) once the picture is at path, else (reason, errno): the file is
/// replaced only whole, as vemra.write replaces one.
py::tuple drawToFile(const GraphHandle &h, py::handle pathGiven, py::handle format, py::handle width,
                     py::handle height, py::handle labels) {
  const std::string path = pathFrom(pathGiven);
  const PictureRequest request = requestOf(format, width, height, labels);
  vmr::OutputFile target;
  if (!target.open(path == "-" ? "./-" : path)) {
    const std::string prefix = target.shownName() + ": ";
    return py::make_tuple(toPython(target.failure().substr(prefix.size())), 0);
  }
  std::string why;
  std::vector<std::string> notes;
  bool drawn = false;
  int writeError = 0;
  bool committed = false;
  {
    const ReadHold hold(*h.owner);
    py::gil_scoped_release released;
    vmr::DescriptorStream out(target.descriptor());
    drawn = drawPicture(*h.graph, request, out, notes, why);
    const bool flushed = out.finish();
    writeError = out.failure();
    committed = drawn && flushed && target.commit();
  }
  warnAll(notes);
  if (writeError != 0)
    return py::make_tuple(std::string("cannot write: ") + std::strerror(writeError), writeError);
  if (!drawn)
    return py::make_tuple(toPython(why), 0);
  if (!committed)
    return py::make_tuple(toPython(target.failure().substr(target.shownName().size() + 2)), 0);
  return py::make_tuple("", 0);
}

} // namespace

void bindRender(py::module_ &m) {
  m.def("_picture", picture, py::arg("graph"), py::arg("format"), py::arg("width"), py::arg("height"),
        py::arg("labels"));
  m.def("_draw", drawToFile, py::arg("graph"), py::arg("path"), py::arg("format"), py::arg("width"),
        py::arg("height"), py::arg("labels"));
}

} // namespace vemrapy
