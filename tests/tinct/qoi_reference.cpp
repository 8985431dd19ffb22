// The reference QOI codec from Debian's libqoi-dev, compiled for the tests only.
#define QOI_IMPLEMENTATION
#define QOI_NO_STDIO
#include <qoi.h>
