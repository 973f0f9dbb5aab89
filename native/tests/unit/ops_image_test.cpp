// plugin:image|from_bytes: images decode into plain RGBA; anything over the bounds in bytes or in
// pixels fails before its pixels are allocated.
#include <gtest/gtest.h>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "../fixtures/ops_fixture.hpp"
#include "lib/ops/image.hpp"

using json = nlohmann::json;
using namespace swk::testing;
using swk::ops::decode_image;

namespace {

// The fill value is read as RGBA, so each pixel becomes red 0x10, green 0x20, blue 0x30 and alpha
// 0x40; without an alpha channel the last byte is dropped.
std::string encoded_png(int width, int height, bool alpha) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, alpha, 8, width, height);
  gdk_pixbuf_fill(pixbuf, 0x10203040);
  gchar* buffer = nullptr;
  gsize size = 0;
  gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr);
  // PNG data holds zero bytes, so the copy needs the explicit size, and it has to happen before
  // the buffer is freed.
  std::string out(buffer, size);
  g_free(buffer);
  g_object_unref(pixbuf);
  return out;
}

std::uint32_t crc32(std::string_view bytes) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (unsigned char b : bytes) {
    crc ^= b;
    // The mask is all ones when the low bit of crc is set and zero otherwise, so the polynomial is
    // applied without a branch.
    for (int i = 0; i < 8; ++i) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
  }
  return ~crc;
}

std::string big_endian(std::uint32_t v) {
  return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// The head of a PNG that declares width x height pixels: a few hundred bytes can declare gigabytes.
std::string declared_png(std::uint32_t width, std::uint32_t height) {
  // The explicit length 5 keeps the zero bytes, where a plain literal would end at the first one.
  // Width, height and these five bytes make the 13 that is written as the chunk length; the type
  // name is covered by the checksum but not counted in that length.
  const std::string ihdr = "IHDR" + big_endian(width) + big_endian(height) + std::string("\x08\x06\x00\x00\x00", 5);
  std::string png = "\x89PNG\r\n\x1a\n";
  png += big_endian(13) + ihdr + big_endian(crc32(ihdr));
  png += big_endian(64) + "IDAT" + std::string(64, '\0');
  return png;
}

std::string base64(const std::string& bytes) {
  gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string out(text);
  g_free(text);
  return out;
}

}  // namespace

TEST(Image, DecodesToRgbaRowsWithAlphaAdded) {
  for (const bool alpha : {true, false}) {
    const auto image = decode_image(encoded_png(3, 2, alpha));
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
    ASSERT_EQ(image.rgba.size(), 3u * 2 * 4);
    // A source without alpha comes back fully opaque, with 0xff as its fourth byte.
    EXPECT_EQ(image.rgba.substr(0, 4), alpha ? std::string("\x10\x20\x30\x40") : std::string("\x10\x20\x30\xff"));
  }
  const auto commands = swk::ops::image_commands();
  const json answer = run(commands, "from_bytes", {{"bytes", base64(encoded_png(1, 1, true))}});
  EXPECT_EQ(answer, (json{{"width", 1}, {"height", 1}, {"rgba", "ECAwQA=="}}));
}

TEST(Image, FaultsFailWithTheirReason) {
  struct Case {
    std::string encoded;
    std::string error;
  };
  const std::string prefix = "could not decode the image: ";
  // 2049 x 2049 is 4198401 pixels, just past the limit of 4194304. The row with 0x7fffffff expects
  // the prefix without its colon, so it leaves open which reason follows.
  for (const Case& c : std::vector<Case>{
           // Once took gigabytes and froze every window for half a minute.
           {declared_png(8000, 8000), prefix + "8000 x 8000 pixels are more than 4194304"},
           {declared_png(2049, 2049), prefix + "2049 x 2049 pixels are more than 4194304"},
           {declared_png(0x7fffffff, 0x7fffffff), prefix.substr(0, prefix.size() - 2)},
           {std::string(swk::ops::kMaxEncodedImageBytes + 1, 'x'), prefix + "it is larger than 8388608 bytes"},
           {"not an image at all", prefix},
           {encoded_png(4, 4, true).substr(0, 40), prefix},
       }) {
    try {
      decode_image(c.encoded);
      ADD_FAILURE() << "decoded: " << c.error;
    } catch (const swk::CommandError& e) {
      EXPECT_TRUE(std::string(e.what()).starts_with(c.error)) << e.what();
    }
  }
  // 2048 x 2048 is exactly 4194304 pixels, so the pixel limit is inclusive.
  EXPECT_NO_THROW(decode_image(encoded_png(2048, 2048, false))) << "the bound itself decodes";

  const auto commands = swk::ops::image_commands();
  EXPECT_EQ(error_of(commands, "from_bytes", {{"bytes", "%%%"}}), "invalid args `bytes`: expected base64 text");
  EXPECT_EQ(error_of(commands, "from_bytes", {{"bytes", 5}}), "invalid args `bytes`: expected base64 text");
  // 12582912 base64 characters decode to 9437184 bytes, which is over the limit of 8388608.
  EXPECT_EQ(error_of(commands, "from_bytes", {{"bytes", std::string(12 * 1024 * 1024, 'A')}}),
            prefix + "it is larger than 8388608 bytes");
}
