// The formats the library knows. A format is decodable once its row names a load
// function; identification itself runs the probes of identifyFormat.
#include "tinct/plugin.h"
#include "tinct/plugins/jpeg.h"

namespace tinct {

constinit const ImageFormatRow kImageFormats[ImageFormat::count] = {
    {"JPEG", "jpg,jpeg,jif,jfif", "image/jpeg", plugins::loadJpeg, nullptr, plugins::detectJpeg},
    {"PNG", "png", "image/png", nullptr, nullptr, nullptr},
    {"QOI", "qoi", "image/qoi", nullptr, nullptr, nullptr},
    {"QOIX", "qoix", "image/qoix", nullptr, nullptr, nullptr},
    {"DDS", "dds", "image/vnd.ms-dds", nullptr, nullptr, nullptr},
    {"TGA", "tga", "image/tga", nullptr, nullptr, nullptr},
    {"GIF", "gif", "image/gif", nullptr, nullptr, nullptr},
    {"BMP", "bmp,dib", "image/bmp", nullptr, nullptr, nullptr},
    {"JPEG XL", "jxl", "image/jxl", nullptr, nullptr, nullptr},
    {"SQZ", "sqz", "image/sqz", nullptr, nullptr, nullptr},
};

}  // namespace tinct
