#pragma once
namespace vt
{
// Registers the screens of this layer that lower layers open by name. The
// program calls it at start-up; the shell cannot, since it links before us.
void InstallSeating();
} // namespace vt
