/*
 * Turns base64 text of an encoded image into base64 RGBA through gdk-pixbuf's incremental loader.
 * The from_bytes handler bounds and decodes the text, then decode_image feeds the bytes to the
 * loader in chunks. While a chunk is written, the loader calls on_size_prepared, which records the
 * size in a Declared that the feeding loop reads to know when to stop. The pixel bound is tested
 * on the declared size and again on the finished picture.
 */
#include "lib/ops/image.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>

#include "lib/command_error.hpp"
#include "lib/ops/fs.hpp"

namespace swk::ops {
namespace {

constexpr const char* kFailed = "could not decode the image: ";

// What the decoder declared before it allocated anything.
struct Declared {
  std::uint64_t max_pixels;
  int width = 0, height = 0;
  bool too_large = false;
};

// Multiplies in 64 bits: 65536 x 65536 would overflow an int. The bound itself is allowed, so 2048
// x 2048 passes a limit of 4194304 and 2048 x 2049 does not.
bool beyond(std::uint64_t max_pixels, int width, int height) {
  return width <= 0 || height <= 0 || std::uint64_t(width) * std::uint64_t(height) > max_pixels;
}

// The decoder names the image's size before it allocates its pixels; a size of 0 from here makes
// it stop without allocating.
void on_size_prepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
  auto* declared = static_cast<Declared*>(data);
  declared->width = width;
  declared->height = height;
  if (!beyond(declared->max_pixels, width, height)) return;
  declared->too_large = true;
  gdk_pixbuf_loader_set_size(loader, 0, 0);
}

}  // namespace

DecodedImage decode_image(std::string_view encoded, std::size_t max_bytes, std::uint64_t max_pixels) {
  // The handler's test on the base64 length is slightly coarser: 11184812 characters can hold
  // 8388609 bytes, one over the default bound, and are refused here.
  if (encoded.size() > max_bytes)
    throw CommandError(std::string(kFailed) + "it is larger than " + std::to_string(max_bytes) + " bytes");
  Declared declared{max_pixels};
  const auto too_large = [&] {
    return CommandError(std::string(kFailed) + std::to_string(declared.width) + " x " + std::to_string(declared.height) +
                        " pixels are more than " + std::to_string(max_pixels));
  };
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  g_signal_connect(loader, "size-prepared", G_CALLBACK(on_size_prepared), &declared);
  GError* error = nullptr;
  // In chunks, so that a decoder that ignores the size answer gets no more to work on.
  constexpr std::size_t kChunk = 64 * 1024;
  bool ok = true;
  for (std::size_t at = 0; ok && !declared.too_large && at < encoded.size(); at += kChunk) {
    const std::size_t n = std::min(kChunk, encoded.size() - at);
    ok = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(encoded.data() + at), n, &error);
  }
  // The loader must be closed before its last reference goes. The first close can still report an
  // error in the data; the second passes no error slot, so it cannot disturb what is already
  // known.
  if (ok && !declared.too_large) ok = gdk_pixbuf_loader_close(loader, &error);
  else gdk_pixbuf_loader_close(loader, nullptr);
  // The loader owns this pixbuf, so dropping the pointer below needs no unref, but the loader must
  // live until line-by-line copying has its own reference.
  GdkPixbuf* pixbuf = ok && !declared.too_large ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  if (pixbuf && beyond(max_pixels, gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf))) {
    declared.width = gdk_pixbuf_get_width(pixbuf);
    declared.height = gdk_pixbuf_get_height(pixbuf);
    declared.too_large = true;
    pixbuf = nullptr;
  }
  if (!pixbuf) {
    // The message is copied before its GError is freed. A size refusal is thrown first, since
    // stopping the decoder may also have left an error of its own.
    const std::string reason = error ? error->message : "not an image";
    if (error) g_error_free(error);
    g_object_unref(loader);
    if (declared.too_large) throw too_large();
    throw CommandError(kFailed + reason);
  }
  if (error) g_error_free(error);
  // Either branch yields a reference owned here, so the loader can go. An image without alpha is
  // copied with every pixel opaque.
  GdkPixbuf* rgba = gdk_pixbuf_get_has_alpha(pixbuf) ? GDK_PIXBUF(g_object_ref(pixbuf))
                                                     : gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0);
  g_object_unref(loader);
  DecodedImage out{gdk_pixbuf_get_width(rgba), gdk_pixbuf_get_height(rgba), {}};
  const int stride = gdk_pixbuf_get_rowstride(rgba);
  const guchar* pixels = gdk_pixbuf_read_pixels(rgba);
  // The stride may exceed the row's own bytes, so each row is copied alone: 10 pixels give 40
  // bytes, whatever padding follows.
  const std::size_t row = static_cast<std::size_t>(out.width) * 4;
  out.rgba.reserve(row * out.height);
  for (int y = 0; y < out.height; ++y) out.rgba.append(reinterpret_cast<const char*>(pixels + std::size_t(y) * stride), row);
  g_object_unref(rgba);
  return out;
}

std::vector<OpCommand> image_commands() {
  return {{"from_bytes", true, [](const json& args) -> json {
             const json bytes = args.is_object() ? args.value("bytes", json()) : json();
             // Base64 of more than the bound fails as too large, not as a malformed argument.
             if (bytes.is_string() && bytes.get_ref<const std::string&>().size() > (kMaxEncodedImageBytes + 2) / 3 * 4)
               throw CommandError(std::string(kFailed) + "it is larger than " + std::to_string(kMaxEncodedImageBytes) +
                                  " bytes");
             const auto encoded = bytes.is_string() ? decode_base64(bytes.get_ref<const std::string&>()) : std::nullopt;
             if (!encoded) throw CommandError("invalid args `bytes`: expected base64 text");
             const DecodedImage image = decode_image(*encoded);
             gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(image.rgba.data()), image.rgba.size());
             json out = {{"width", image.width}, {"height", image.height}, {"rgba", text}};
             g_free(text);
             return out;
           }}};
}

}  // namespace swk::ops
