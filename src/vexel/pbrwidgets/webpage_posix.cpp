#include <atomic>

#include "vexel/pbrwidgets/webpage.h"

namespace vexel::pbrwidgets {
namespace {

// The native build has no shell to hand a page to; it only records the request.
std::atomic<uint64_t> opened{0};

}  // namespace

void openWebPage(const WebAddress&) { opened.fetch_add(1, std::memory_order_relaxed); }

uint64_t webPagesOpenedWithoutShell() { return opened.load(std::memory_order_relaxed); }

}  // namespace vexel::pbrwidgets
