// A build without librsvg and cairo: no PNG or PDF.
#include <string>
#include <string_view>

#include "plot/page_raster.h"

namespace terraquake::plot {

bool rasterOutputBuilt() {
  return false;
}

bool renderRaster(const std::string&, double, double, RasterFormat, std::string& out,
                  std::string& error) {
  out.clear();
  error = "this terraquake-plot is built without librsvg and cairo";
  return false;
}

std::string_view rasterExtension(RasterFormat format) {
  return format == RasterFormat::Png ? ".png" : ".pdf";
}

}  // namespace terraquake::plot
