#pragma once
// The plug-in's parameters, apart from its client, so that a tool writing presets links
// only them.
#include "vexel/client/params.h"
#include "vexel/core/vec.h"

namespace halverd {

// The parameters in index order; the plug-in and the bank tool share them.
vexel::Vec<vexel::client::Parameter*> buildHalverdParameters();

}  // namespace halverd
