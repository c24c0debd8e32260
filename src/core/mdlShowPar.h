#pragma once
// Option names and colours from Portray.ini.

namespace vt {

// Reads Portray.ini into the option-name record; called by LoadSysPar right
// after Vote.ini. True when the read ran.
bool LoadShowPar();

} // namespace vt
