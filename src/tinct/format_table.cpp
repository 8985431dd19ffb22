// The formats the library knows. A format is decodable once its row names a load
// function; identification itself runs the probes of identifyFormat.
#include "tinct/plugin.h"
#include "tinct/plugins/jpeg.h"
#include "tinct/plugins/png.h"
#include "tinct/plugins/qoi.h"
#include "tinct/plugins/qoix.h"
#include "tinct/plugins/sqz.h"

namespace tinct {

constinit const ImageFormatRow kImageFormats[ImageFormat::count] = {
    {"JPEG", "jpg,jpeg,jif,jfif", "image/jpeg", plugins::loadJpeg, nullptr, plugins::detectJpeg},
    {"PNG", "png", "image/png", plugins::loadPNG, plugins::savePNG, plugins::detectPNG},
    {"QOI", "qoi", "image/qoi", plugins::loadQOI, nullptr, plugins::detectQOI},
    {"QOIX", "qoix", "image/qoix", plugins::loadQOIX, nullptr, plugins::detectQOIX},
    {"DDS", "dds", "image/vnd.ms-dds", nullptr, nullptr, nullptr},
    {"TGA", "tga", "image/tga", nullptr, nullptr, nullptr},
    {"GIF", "gif", "image/gif", nullptr, nullptr, nullptr},
    {"BMP", "bmp,dib", "image/bmp", nullptr, nullptr, nullptr},
    {"JPEG XL", "jxl", "image/jxl", nullptr, nullptr, nullptr},
    {"SQZ", "sqz", "image/sqz", plugins::loadSQZ, nullptr, plugins::detectSQZ},
};

}  // namespace tinct
