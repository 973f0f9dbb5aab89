// The embedded interface files of this build (generated from the front-end folder).
#pragma once

#include <span>

#include "lib/context/assets.hpp"

namespace swk::embedded {

std::span<const context::AssetRecord> assets();

}  // namespace swk::embedded
