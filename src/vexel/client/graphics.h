#pragma once
// What the client and the host binding see of the editor.
#include <cstdint>

namespace vexel::client {

class IClient;

class IGraphics {
 public:
  // Creates the editor window inside the parent and returns its native handle.
  // The editor keeps the client view for its resize requests.
  virtual intptr_t openUI(void* parentWindow, void* reserved, IClient* client, int32_t backend) = 0;
  // Closes the window if one is open; the editor object stays and can open again.
  virtual void closeUI() = 0;
  // Replaces the requested size by the nearest size the editor accepts.
  virtual void getNearestValidSize(int32_t& width, int32_t& height) = 0;

  // The client destroys the editor through this view (vexel::destroyObject).
  virtual ~IGraphics() = default;
};

}  // namespace vexel::client
