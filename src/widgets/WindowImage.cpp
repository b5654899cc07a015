/*
 * Builds an image of the image layer from raw RGB bytes, fits it to what the ORV format grants,
 * encodes it in memory and only then passes the result to the file replacement. A step that fails
 * before that returns an error with the file untouched.
 */
#include "widgets/WindowImage.h"

#include <algorithm>

#include "base/Files.h"
#include "platform/pictora/Formats.h"

base::Result<void> writeRgbAsOrv(int width, int height, std::span<const std::uint8_t> rgb,
                                 const std::string& file) {
  const pictora::Format* orv = pictora::findByFormatName("ORV");
  if (!orv) return base::fail("The image layer has no ORV format.");
  pictora::ImageInfo info;
  info.size = {width, height, 1, 3};
  info.page = info.size;
  info.model = pictora::ColorModel::Rgb;
  info.orientation = pictora::Orientation::TopLeft;
  base::Result<pictora::Image> image = pictora::Image::create(info);
  if (!image) return base::fail(image.message());
  // The copy below does not check the room it writes into, so a longer picture must stop here.
  if (rgb.size() != image->bytes().size())
    return base::fail("The picture of the window is incomplete.");
  std::copy(rgb.begin(), rgb.end(), image->bytes().begin());
  bool refused = false;
  pictora::ImageInfo granted = pictora::grant(*orv, image->info, {}, refused);
  base::Result<pictora::Image> stored = pictora::conform(std::move(*image), granted, 1);
  if (!stored) return base::fail(stored.message());
  base::Result<std::string> bytes = pictora::encode(*orv, std::span(&*stored, 1));
  if (!bytes) return base::fail(bytes.message());
  return base::replaceFile(file, *bytes);
}
