// The program's version, as the build gives it.
#pragma once

#ifndef QUORVELLA_VERSION_MAJOR
#define QUORVELLA_VERSION_MAJOR 0
#define QUORVELLA_VERSION_MINOR 0
#define QUORVELLA_VERSION_PATCH 0
#endif

namespace platform {

constexpr int VersionMajor = QUORVELLA_VERSION_MAJOR;
constexpr int VersionMinor = QUORVELLA_VERSION_MINOR;
constexpr int VersionRevision = QUORVELLA_VERSION_PATCH;

} // namespace platform
