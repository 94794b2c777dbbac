#pragma once
// How scripts and the command line name keys and key functions. The names live in
// model/key_names.h, so that the text form of the configuration (storage/) can use them; the
// window and the command line keep reaching them here.

#include "model/key_names.h"

namespace keysmith::app {

using model::ClosestKeyNames;
using model::FunctionSpec;
using model::FunctionSpecName;
using model::KeyNameOf;
using model::KeyTargetEntry;
using model::KeyTargetName;
using model::KeyTargetNames;
using model::ParseFunctionSpec;
using model::ParseKeyName;
using model::ParseKeyTarget;
using model::UnknownKeyMessage;

}  // namespace keysmith::app
