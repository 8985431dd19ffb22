/*
 * Holds the interaction state of one UI, namely the focused, hovered and dragged elements and a
 * set of user pointers, and forwards size, capture and thread pool requests to the root. The
 * setters send enter and exit callbacks as the state changes, and keys go to the focused element
 * before the root's tree.
 */
#include "vexel/gui/context.h"

#include <cstdlib>
#include <cstring>

#include "vexel/core/convert.h"
#include "vexel/gui/element.h"

namespace vexel::gui {
namespace {

// Float, plus a half, truncated: whole sizes up to 2^24 pass unchanged.
int32_t roundTripThroughFloat(int32_t v) { return saturateToInt32(float(v) + 0.5f); }

bool validSlot(int32_t index) { return index >= 0 && index < UIContext::kUserPointerCount; }

}  // namespace

UIContext::UIContext(IUIRoot* root) : root_(root) {}

// The block is released with free, so it must come from malloc or its relatives.
UIContext::~UIContext() { std::free(compositeUserData_); }

UISize UIContext::getDefaultUISize() {
  const SizeConstraints& c = root_->sizeConstraints();
  return {c.defaultWidth, c.defaultHeight};
}

int32_t UIContext::getDefaultUIWidth() { return root_->sizeConstraints().defaultWidth; }
int32_t UIContext::getDefaultUIHeight() { return root_->sizeConstraints().defaultHeight; }
UISize UIContext::getUISize() { return root_->uiSize(); }
UISize UIContext::getWindowSize() { return root_->windowSize(); }
UISize UIContext::getWindowSizeInUIUnits() { return root_->windowSize(); }

bool UIContext::requestUIResize(int32_t width, int32_t height) {
  return root_->requestUIResize(width, height);
}

void UIContext::requestScreenCapture() { root_->requestScreenCapture(); }

void UIContext::getNearestValidSize(int32_t* width, int32_t* height) {
  int32_t w = roundTripThroughFloat(*width), h = roundTripThroughFloat(*height);
  root_->sizeConstraints().nearestValidSize(&w, &h);
  *width = roundTripThroughFloat(w);
  *height = roundTripThroughFloat(h);
}

bool UIContext::isUIResizable() { return root_->sizeConstraints().isResizeable(); }

ThreadPool& UIContext::getThreadPool() { return root_->threadPool(); }

void UIContext::setUserPointer(int32_t index, void* pointer) {
  // An index out of range is ignored, and getUserPointer answers it with null, just as for a slot
  // that holds null.
  if (validSlot(index)) userPointers_[index] = pointer;
}

void* UIContext::getUserPointer(int32_t index) { return validSlot(index) ? userPointers_[index] : nullptr; }

UIElement* UIContext::getElementById(const char* text) {
  if (!text) return nullptr;
  if (std::strcmp(text, "__ROOT__") == 0) return getRoot();
  return getRoot()->getElementById(text);
}

void UIContext::setFocused(UIElement* element) {
  if (element == focused_) return;
  UIElement* previous = focused_;
  // The new focus is stored before either callback, so an element that asks during onFocusExit
  // already sees its successor.
  focused_ = element;
  if (previous) previous->onFocusExit();
  if (element) element->onFocusEnter();
}

void UIContext::clearFocus() { setFocused(nullptr); }

void UIContext::setHovered(UIElement* element) {
  if (element == hovered_) return;
  // Unlike the focus, the hovered element is still the old one while its exit callback runs.
  if (hovered_) hovered_->onMouseExit();
  hovered_ = element;
  if (element) element->onMouseEnter();
}

void UIContext::stopDrag() {
  if (!dragged_) return;
  dragged_->onStopDrag();
  dragged_ = nullptr;
}

// The element must not be null. A drag already under way gets no onStopDrag from here; ending it
// is left to stopDrag.
void UIContext::beginDrag(UIElement* element) {
  dragged_ = element;
  element->onBeginDrag();
}

bool UIContext::offerKeyDown(int32_t key) {
  // A true result means the key was consumed and stops the search; otherwise the root's tree is
  // offered the key.
  if (focused_ && focused_->onKeyDown(key)) return true;
  return getRoot()->dispatchKeyDown(key);
}

bool UIContext::offerKeyUp(int32_t key) {
  if (focused_ && focused_->onKeyUp(key)) return true;
  return getRoot()->dispatchKeyUp(key);
}

}  // namespace vexel::gui
