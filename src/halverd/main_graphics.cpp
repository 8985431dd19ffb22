// The client's editor, created here rather than with the rest of the client so that the
// audio engine's library links no editor: a program that makes a client links the editor's.
#include "halverd/gui.h"
#include "halverd/main.h"
#include "vexel/core/object.h"

namespace halverd {

vexel::client::IGraphics* HalverdClient::createGraphics() {
  auto* editor = vexel::createObject<HalverdGUI>(*this);
  setDisplayFeeds(editor);
  return editor;
}

}  // namespace halverd
