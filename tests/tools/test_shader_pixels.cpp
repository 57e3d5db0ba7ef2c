// test_shader_pixels.cpp - the show's shaders as they stand in data/ paint
// the same picture as the reference copies in tests/show/reference_shaders
// (the shaders the look was approved with), within 1/255 per channel, on
// stills of the real content. A change made for speed keeps this passing; a
// change of the look updates the reference copies with it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "tool_run.h"

namespace fs = std::filesystem;

namespace {

const char* const kShaders[] = {"spiral.glsl", "envi.glsl"};
const char kRows[] = "0,300,700,1030,1600,2304,2900,3500,3800";

// A program tree: bin/capture and data/ holding the real content, with the
// shader files taken from `shaderDir`.
std::string makeTree(const std::string& root, const std::string& shaderDir) {
  fs::create_directories(root + "/bin");
  fs::create_directories(root + "/data");
  fs::copy_file(CAPTURE_PROGRAM, root + "/bin/capture");
  for (const fs::directory_entry& file : fs::directory_iterator(SOURCE_DATA))
    fs::create_symlink(file.path(), root + "/data/" + file.path().filename().string());
  for (const char* shader : kShaders) {
    fs::remove(root + "/data/" + shader);
    fs::copy_file(shaderDir + "/" + shader, root + "/data/" + shader);
  }
  return root + "/bin/capture";
}

struct Image {
  std::vector<unsigned char> rgb;
  int width = 0, height = 0;
};

Image readPng(const std::string& path) {
  Image image;
  int channels = 0;
  unsigned char* pixels = stbi_load(path.c_str(), &image.width, &image.height, &channels, 3);
  if (pixels) image.rgb.assign(pixels, pixels + (size_t)image.width * image.height * 3);
  stbi_image_free(pixels);
  return image;
}

class ShaderPixels : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/shader_pixels.XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    root = pattern;
  }
  void TearDown() override { fs::remove_all(root); }
  std::string root;
};

TEST_F(ShaderPixels, StillsMatchTheReferenceShadersWithinOneLevel) {
  std::string reference = makeTree(root + "/reference", REFERENCE_SHADERS);
  std::string current = makeTree(root + "/current", SOURCE_DATA);
  for (const std::string& program : {reference, current}) {
    Finished f = runToEnd({program, "--size", "960x540", "--still", kRows,
                           fs::path(program).parent_path().parent_path() / "stills"});
    ASSERT_EQ(0, f.status) << program << ": " << f.err;
  }
  for (const fs::directory_entry& still : fs::directory_iterator(root + "/reference/stills")) {
    std::string name = still.path().filename().string();
    Image want = readPng(still.path());
    Image got = readPng(root + "/current/stills/" + name);
    ASSERT_EQ(want.rgb.size(), got.rgb.size()) << name;
    ASSERT_FALSE(want.rgb.empty()) << name;
    int worst = 0;
    size_t where = 0;
    for (size_t i = 0; i < want.rgb.size(); ++i) {
      int d = std::abs(int(want.rgb[i]) - int(got.rgb[i]));
      if (d > worst) worst = d, where = i;
    }
    EXPECT_LE(worst, 1) << name << ": pixel " << where / 3 % want.width << ","
                        << where / 3 / want.width << " channel " << where % 3;
  }
}

}  // namespace
