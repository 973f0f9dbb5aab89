// The host's image operation, reached by the interface as plugin:image|from_bytes: an encoded
// image (PNG, JPEG, …) decoded into plain RGBA pixels. It runs on a worker, and both the encoded
// size and the pixel count are bounded before the decoder allocates the pixels: a small file can
// declare an image of gigabytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lib/ops/op.hpp"

namespace swk::ops {

inline constexpr std::size_t kMaxEncodedImageBytes = 8 * 1024 * 1024;
// 2048 x 2048: 16 MiB of RGBA, whose base64 answer still fits a message. The interface decodes
// its tray icon (512 x 512 at most) this way.
inline constexpr std::uint64_t kMaxImagePixels = 2048 * 2048;

struct DecodedImage {
  int width = 0;
  int height = 0;
  std::string rgba;  // width x height x 4 bytes, rows top to bottom, no padding
};

// Throws CommandError "could not decode the image: …" for anything that is not an image within
// the bounds.
DecodedImage decode_image(std::string_view encoded, std::size_t max_bytes = kMaxEncodedImageBytes,
                          std::uint64_t max_pixels = kMaxImagePixels);

// from_bytes {bytes: base64 of the encoded image} -> {width, height, rgba: base64}.
std::vector<OpCommand> image_commands();

}  // namespace swk::ops
